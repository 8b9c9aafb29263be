#pragma once
// One maker's action as one statement: an EXECUTE BLOCK, whose changes the server keeps all or
// none of. Its text is made of our own names and a statement per value of a list, so it depends
// on the list's length alone; every value travels as a bind.
//
// A block that returns rows is a read to the data layer (it would run where nothing may be
// written), so a block returns nothing: the keys it makes are left in the attachment's own
// context and read back after it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TUniConnection;

class ListBlock
{
public:
    // An input NAME TYPE = ? with its value.
    void input(const QString &name, const QString &type, const QVariant &value);
    // One INTEGER input per value, named prefix1, prefix2, …; returns the names in order.
    QStringList integers(const QString &prefix, const QList<int> &values);
    // A variable of the block, e.g. "NEW_ID INTEGER".
    void variable(const QString &declaration);
    void statement(const QString &text);
    // The variable's value is one of the keys Run returns, in the order of these calls.
    void keep(const QString &variable);

    QString sql() const;
    const QVariantList &binds() const { return m_binds; }
    // Runs the block; returns the keys it kept.
    QList<int> Run(TUniConnection &data) const;

    // ":A, :B" for names A, B, as an IN list takes them.
    static QString Refs(const QStringList &names);

private:
    QStringList m_inputs;
    QStringList m_variables;
    QStringList m_statements;
    QVariantList m_binds;
    bool m_keeps = false;
};
