#include "core/admin/ListBlock.h"

void ListBlock::input(const QString &name, const QString &type, const QVariant &value)
{
    m_inputs << name + QLatin1Char(' ') + type + QStringLiteral(" = ?");
    m_binds << value;
}

QStringList ListBlock::integers(const QString &prefix, const QList<int> &values)
{
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        names << prefix + QString::number(i + 1);
        input(names.last(), QStringLiteral("INTEGER"), values.at(i));
    }
    return names;
}

void ListBlock::output(const QString &declaration)
{
    m_outputs << declaration;
}

void ListBlock::statement(const QString &text)
{
    m_statements << text;
}

QString ListBlock::sql() const
{
    QString sql = QStringLiteral("EXECUTE BLOCK");
    if (!m_inputs.isEmpty())
        sql += QStringLiteral(" (") + m_inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!m_outputs.isEmpty())
        sql +=
            QStringLiteral(" RETURNS (") + m_outputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    // No SUSPEND: a block that returns rows would run in the read-only transaction.
    return sql + QStringLiteral(" AS BEGIN ") + m_statements.join(QLatin1Char(' ')) +
           QStringLiteral(" END");
}

QString ListBlock::Refs(const QStringList &names)
{
    QStringList refs;
    for (const QString &name : names)
        refs << QLatin1Char(':') + name;
    return refs.join(QStringLiteral(", "));
}
