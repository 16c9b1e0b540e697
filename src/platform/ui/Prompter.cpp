#include "platform/ui/Prompter.h"

#include "platform/ui/QtPrompter.h"

#include <QCoreApplication>
#include <QVariant>

namespace ty3 {

namespace {

// The default QtPrompter, kept apart so that setPrompter(nullptr) returns to the same one.
constexpr char kDefaultPrompterProperty[] = "ty3.defaultPrompter";

// Pointers travel as plain integers: a plug-in's copy of this library has its own type
// information, so nothing here may depend on casts that compare it.
Prompter* fromProperty(const QObject* app, const char* name)
{
    const QVariant v = app->property(name);
    return v.isValid() ? reinterpret_cast<Prompter*>(v.value<quintptr>()) : nullptr;
}

void toProperty(QObject* app, const char* name, Prompter* prompter)
{
    app->setProperty(name, prompter ? QVariant::fromValue(reinterpret_cast<quintptr>(prompter))
                                    : QVariant());
}

} // namespace

Prompter::~Prompter() = default;

QMessageBox::StandardButton Prompter::escapeButton(QMessageBox::StandardButtons buttons)
{
    static constexpr QMessageBox::StandardButton order[] = {QMessageBox::Cancel, QMessageBox::Close,
                                                            QMessageBox::Abort, QMessageBox::No,
                                                            QMessageBox::NoToAll};
    for (const auto b : order) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::Ok;
}

Prompter& prompter()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Only before or after the application object; there is nothing to show a box on then.
        static QtPrompter withoutApplication;
        return withoutApplication;
    }
    if (Prompter* current = fromProperty(app, kPrompterProperty))
        return *current;
    Prompter* fallback = fromProperty(app, kDefaultPrompterProperty);
    if (!fallback) {
        fallback = new QtPrompter(app);
        toProperty(app, kDefaultPrompterProperty, fallback);
    }
    toProperty(app, kPrompterProperty, fallback);
    return *fallback;
}

Prompter* setPrompter(Prompter* prompter)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("ty3::setPrompter: no application object to register the prompter on");
        return nullptr;
    }
    Prompter* previous = fromProperty(app, kPrompterProperty);
    toProperty(app, kPrompterProperty, prompter);
    return previous;
}

} // namespace ty3
