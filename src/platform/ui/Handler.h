#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ty3 {

/// The standard error box: the failure's message with the error icon, through the prompter.
/// A UserCancelled shows nothing.
void showError(const std::exception& error);
/// A program may tell some failures in a window of its own (a lost server connection): the
/// teller returns true for those, and showError() then shows no box of its own. nullptr: none.
using ErrorTeller = bool (*)(const std::exception& error);
void setErrorTeller(ErrorTeller teller);
/// The same for something thrown that is not a std::exception.
void showUnknownError();

/// Runs an event handler's body. A failure ends the handler and is shown in the standard error
/// box; nothing unwinds into Qt. True when the body ran to its end.
bool guard(const std::function<void()>& body);

/// Runs a program's event loop once `startUp` has opened its windows (false: there is nothing to
/// run). A failure of the start-up is shown in the standard error box and gives the exit code 1;
/// one that escapes the event loop only beeps. Returns the exit code.
int runEventLoop(const std::function<bool()>& startUp);

/// Wraps a handler for connect(): the body runs through guard(). The body may take the signal's
/// arguments or none.
///     connect(btnOK, &QPushButton::clicked, this, handler([this] { save(); }));
template <class F> auto handler(F body)
{
    return [body = std::move(body)](auto&&... args) mutable {
        guard([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                std::invoke(body, std::forward<decltype(args)>(args)...);
            else
                std::invoke(body);
        });
    };
}

/// The application object of every program: its notify() is the last net for a failure that a
/// handler let through, shown in the standard error box instead of ending the program.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ty3
