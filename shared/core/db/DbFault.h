#pragma once
// Why a statement asked for without waiting did not go through, as its answer tells it.
#include <QString>

struct DbFault
{
    enum class Kind
    {
        Refused, // the server answered with an error: sending it again changes nothing
        NotSent, // the connection was lost before it left: nothing reached the server
        Unknown, // the link went while it was on its way: it may have been committed
    };
    QString text;
    Kind kind = Kind::Refused;

    bool Lost() const { return kind != Kind::Refused; }
};
