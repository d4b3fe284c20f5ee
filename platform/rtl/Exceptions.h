#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's exception root: every error carries one fixed message, which
// is what the operator sees when nothing catches it.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// An index outside a list's bounds.
class EListError : public Exception
{
public:
    using Exception::Exception;
    static EListError IndexOutOfBounds(qsizetype index);
};

// An object is not of the class a conversion asked for.
class EInvalidCast : public Exception
{
public:
    using Exception::Exception;
};

// A text that does not convert to the number, date or time asked for.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Decimal text to a signed 32-bit integer, surrounding blanks allowed; anything
// else raises EConvertError naming the text.
int StrToInt(const QString& text);
