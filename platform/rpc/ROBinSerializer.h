#pragma once

#include "platform/rpc/ROComplexType.h"
#include "platform/rpc/ROWireFormat.h"

// Named values over a list of [name, value] pairs of the wire format: the
// parameters of a message, or the fields of one record. Writing appends in
// call order; reading finds each value by its name and checks its type.
class TROBinSerializer : public TROSerializer
{
public:
    explicit TROBinSerializer(TROJson& pairs, bool strictOrder = false);
    // Read only: writing raises EROException.
    explicit TROBinSerializer(const TROJson& pairs, bool strictOrder = false);

    bool StrictOrder() const override { return FStrictOrder; }
    void ChangeClass(const QString&) override {} // the class travels with every record anyway

    void WriteAnsiString(const QString& name, const QString& value) override;
    void WriteUnicodeString(const QString& name, const QString& value) override;
    void WriteBoolean(const QString& name, bool value) override;
    void WriteInteger(const QString& name, qint32 value) override;
    void WriteDouble(const QString& name, double value) override;
    void WriteDateTime(const QString& name, TDateTime value) override;
    void WriteBinary(const QString& name, const QByteArray& value) override;
    void WriteComplex(const QString& name, const TROComplexType* value) override;

    void ReadAnsiString(const QString& name, QString& value) override;
    void ReadUnicodeString(const QString& name, QString& value) override;
    void ReadBoolean(const QString& name, bool& value) override;
    void ReadInteger(const QString& name, qint32& value) override;
    void ReadDouble(const QString& name, double& value) override;
    void ReadDateTime(const QString& name, TDateTime& value) override;
    void ReadBinary(const QString& name, QByteArray& value) override;
    void ReadComplex(const QString& name, std::unique_ptr<TROComplexType>& value) override;

private:
    void Append(const QString& name, TROJson value);
    const TROJson& Find(const QString& name) const;

    TROJson* FOut;
    const TROJson& FPairs;
    bool FStrictOrder;
};
