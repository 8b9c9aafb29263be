#pragma once
// What the core's objects emit as errorOccurred: the faults a program would tell a person
// of (a box at the desk, the log on an unattended screen).
#include <QObject>
#include <QStringList>

class FaultLog
{
public:
    template <typename Object> void Watch(Object *object)
    {
        QObject::connect(object, &Object::errorOccurred, &m_context,
                         [this](const QString &text) { texts << text; });
    }
    template <typename Object, typename... More> void Watch(Object *object, More *...more)
    {
        Watch(object);
        Watch(more...);
    }

    QStringList texts;

private:
    QObject m_context; // ends the connections with the log
};
