/*
 * Turns shell-channel commands into changes to the set of system-wide shortcuts, and relays
 * presses and releases of those shortcuts. Each command parses its JSON arguments into
 * accelerators and builds the complete next set from a copy of m_registered. It then hands that
 * whole set to the backend through apply. m_registered is replaced only when the backend reports
 * success, so a failed change leaves it as it was. The listener installed in the constructor
 * forwards a state to the relay only for accelerators still in m_registered.
 */
#include "shell/shortcuts/globalshortcutservice.h"

#include "shell/channel/shellchannel.h"

#include <QJsonArray>
#include <QPointer>
#include <algorithm>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Result of parseList: a full list of accelerators with an empty error, or an empty list with the
// message for the first problem found.
struct ParsedList
{
    std::vector<Accelerator> accelerators;
    QString error;
};

// Accepts a bare string, an array, an object with a "shortcuts" array, or an object with a
// "shortcut" string. Any element that is not a string, or that parseAccelerator rejects, aborts
// the whole list, so a partly valid list never reaches a command. An empty array gives an empty
// list with no error.
ParsedList parseList(const QJsonValue &args)
{
    QJsonArray texts;
    if (args.isString())
        texts.append(args);
    else if (args.isArray())
        texts = args.toArray();
    else if (args.isObject() && args[u"shortcuts"_s].isArray())
        texts = args[u"shortcuts"_s].toArray();
    else if (args.isObject() && args[u"shortcut"_s].isString())
        texts.append(args[u"shortcut"_s]);
    else
        return {{}, u"expected an accelerator string or a list of them"_s};

    ParsedList out;
    for (const QJsonValue &text : std::as_const(texts)) {
        if (!text.isString())
            return {{}, u"expected an accelerator string or a list of them"_s};
        const AcceleratorParse parsed = parseAccelerator(text.toString().toStdString());
        if (const auto *error = std::get_if<AcceleratorError>(&parsed))
            return {{}, QString::fromStdString(error->message)};
        out.accelerators.push_back(std::get<Accelerator>(parsed));
    }
    return out;
}

// Linear search using Accelerator equality.
bool holds(const std::vector<Accelerator> &list, const Accelerator &a)
{
    return std::find(list.begin(), list.end(), a) != list.end();
}

} // namespace

GlobalShortcutService::GlobalShortcutService(std::unique_ptr<ShortcutBackend> backend, Relay relay, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_relay(std::move(relay))
{
    // The relay receives only the state, not which accelerator, so every registered shortcut
    // drives the same relay.
    m_backend->setListener([this](const Accelerator &accelerator, ShortcutBackend::State state) {
        // A backend may still report a key it has just been told to let go.
        if (holds(m_registered, accelerator) && m_relay)
            m_relay(state);
    });
}

// Register and register-all go to the same handler. Unregister-all ignores its arguments entirely.
void GlobalShortcutService::addCommandsTo(ShellChannel &channel)
{
    channel.addCommand(QString::fromLatin1(ShellCommand::ShortcutIsRegistered),
                       [this](const QJsonValue &args, Completion done) {
                           isRegistered(args, std::move(done));
                       });
    channel.addCommand(QString::fromLatin1(ShellCommand::ShortcutRegister),
                       [this](const QJsonValue &args, Completion done) {
                           registerShortcuts(args, std::move(done));
                       });
    channel.addCommand(QString::fromLatin1(ShellCommand::ShortcutRegisterAll),
                       [this](const QJsonValue &args, Completion done) {
                           registerShortcuts(args, std::move(done));
                       });
    channel.addCommand(QString::fromLatin1(ShellCommand::ShortcutUnregister),
                       [this](const QJsonValue &args, Completion done) {
                           unregisterShortcuts(args, std::move(done));
                       });
    channel.addCommand(QString::fromLatin1(ShellCommand::ShortcutUnregisterAll),
                       [this](const QJsonValue &, Completion done) {
                           unregisterAll(std::move(done));
                       });
}

void GlobalShortcutService::isRegistered(const QJsonValue &args, Completion done) const
{
    const ParsedList parsed = parseList(args);
    // Rejects both parse errors and any count other than one. An empty array and a two-element
    // array both get "expected one accelerator string".
    if (!parsed.error.isEmpty() || parsed.accelerators.size() != 1) {
        done(ShellError{parsed.error.isEmpty() ? u"expected one accelerator string"_s : parsed.error});
        return;
    }
    // Answers from the last set the backend accepted, not from a change still in flight.
    done(QJsonValue(holds(m_registered, parsed.accelerators.front())));
}

void GlobalShortcutService::registerShortcuts(const QJsonValue &args, Completion done)
{
    ParsedList parsed = parseList(args);
    if (!parsed.error.isEmpty()) {
        done(ShellError{parsed.error});
        return;
    }
    // Works on a copy so nothing changes until the backend agrees. A duplicate is refused whether
    // it is already registered or repeated within the request: ["A","A"] fails on the second "A".
    std::vector<Accelerator> next = m_registered;
    for (const Accelerator &accelerator : parsed.accelerators) {
        if (holds(next, accelerator)) {
            done(ShellError{u"shortcut \""_s + QString::fromStdString(accelerator.text())
                            + u"\" is already registered"_s});
            return;
        }
        next.push_back(accelerator);
    }
    apply(std::move(next), std::move(done));
}

void GlobalShortcutService::unregisterShortcuts(const QJsonValue &args, Completion done)
{
    const ParsedList parsed = parseList(args);
    if (!parsed.error.isEmpty()) {
        done(ShellError{parsed.error});
        return;
    }
    std::vector<Accelerator> next = m_registered;
    // Accelerators that are not registered are simply not found. Unregistering only unknown ones
    // still calls apply with an unchanged set.
    std::erase_if(next, [&](const Accelerator &a) {
        return holds(parsed.accelerators, a);
    });
    apply(std::move(next), std::move(done));
}

void GlobalShortcutService::unregisterAll(Completion done)
{
    // An empty set asks the backend to hold nothing. UnsupportedShortcutBackend accepts it, and
    // the portal backend closes its session.
    apply({}, std::move(done));
}

void GlobalShortcutService::apply(std::vector<Accelerator> next, Completion done)
{
    // The backend may answer later, as the portal backend does from D-Bus replies. The QPointer
    // check keeps the callback from touching a destroyed service; in that case done is never
    // called.
    QPointer<GlobalShortcutService> self(this);
    // next is captured by copy because the parameter is gone by the time the backend answers.
    m_backend->apply(next, [self, next, done = std::move(done)](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            done(ShellError{*error});
            return;
        }
        // Replaced only on success, matching the backend's rule that a failure keeps the set it
        // held before.
        self->m_registered = next;
        // A null JSON value is the success result of every mutating command.
        done(QJsonValue());
    });
}
