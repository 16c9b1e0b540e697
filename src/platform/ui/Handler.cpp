/*
 * Turns failures into the standard error box: showError() takes the message of an own Error, or
 * else the what() text. guard() and Application::notify() catch whatever a handler throws, and
 * runEventLoop() does the same around start-up and the event loop. A teller set once by
 * setErrorTeller() sees each failure first and may keep the box from showing.
 */
#include "platform/ui/Handler.h"

#include "platform/core/Errors.h"
#include "platform/ui/Prompter.h"

namespace ty3 {

namespace {
ErrorTeller g_teller = nullptr;
} // namespace

void setErrorTeller(ErrorTeller teller)
{
    g_teller = teller;
}

void showError(const std::exception& error)
{
    // A cancelled operation is the user's own choice, so neither the teller nor a box sees it.
    if (dynamic_cast<const UserCancelled*>(&error))
        return;
    if (g_teller && g_teller(error))
        return;
    QString text;
    if (const auto* own = dynamic_cast<const Error*>(&error))
        text = own->message();
    else
        text = QString::fromUtf8(error.what());
    prompter().message(text, {}, Prompter::Icon::Critical);
}

void showUnknownError()
{
    prompter().message(QStringLiteral("An unknown error occurred."), {}, Prompter::Icon::Critical);
}

bool guard(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showUnknownError();
    }
    return false;
}

int runEventLoop(const std::function<bool()>& startUp)
{
    int code = 0;
    try {
        if (startUp()) {
            try {
                code = QApplication::exec();
            } catch (...) {
                // A failure escaping exec() ends the loop without a box; the exit code stays 0 and
                // only a beep is given.
                prompter().beep();
            }
        }
    } catch (const std::exception& e) {
        showError(e);
        code = 1;
    } catch (...) {
        showUnknownError();
        code = 1;
    }
    return code;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showUnknownError();
    }
    return false;
}

} // namespace ty3
