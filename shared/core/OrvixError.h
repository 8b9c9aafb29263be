#pragma once
// The one error type of the programs: it carries the server's or the system's message
// text, which the handlers show to the user as it stands.
#include <QString>
#include <stdexcept>

class OrvixError : public std::runtime_error
{
public:
    explicit OrvixError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text of a caught exception, as a box, the log or the standard error shows it.
inline QString MessageOf(const std::exception &e)
{
    if (const auto *orvix = dynamic_cast<const OrvixError *>(&e))
        return orvix->message();
    return QString::fromLocal8Bit(e.what());
}

// Runs f in a handler of the core's own (a timer, a server event, an edit); a fault it
// throws is emitted as the object's errorOccurred(text), for the program to tell a person
// of. Returns whether f completed.
template <typename Object, typename F> bool EmitFaults(Object *object, F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        object->errorOccurred(MessageOf(e)); // the signal
    }
    return false;
}
