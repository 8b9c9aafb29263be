#pragma once
// One maker's action as one statement: an EXECUTE BLOCK, whose changes the server keeps all or
// none of. Its text is made of our own names and a statement per value of a list, so it depends
// on the list's length alone; every value travels as a bind.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ListBlock
{
public:
    // An input NAME TYPE = ? with its value.
    void input(const QString &name, const QString &type, const QVariant &value);
    // One INTEGER input per value, named prefix1, prefix2, …; returns the names in order.
    QStringList integers(const QString &prefix, const QList<int> &values);
    // An output column, e.g. "NEW_ID INTEGER".
    void output(const QString &declaration);
    void statement(const QString &text);

    QString sql() const;
    const QVariantList &binds() const { return m_binds; }

    // ":A, :B" for names A, B, as an IN list takes them.
    static QString Refs(const QStringList &names);

private:
    QStringList m_inputs;
    QStringList m_outputs;
    QStringList m_statements;
    QVariantList m_binds;
};
