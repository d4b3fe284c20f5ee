#pragma once

#include <QString>

// A Qt SQL connection of its own to a SQLite file, opened read-only (a
// missing file is never created), removed again when the object ends.
// Raises Exception naming the file when it is missing or will not open.
class TReadOnlySqliteFile
{
public:
    explicit TReadOnlySqliteFile(const QString& file);
    ~TReadOnlySqliteFile();
    TReadOnlySqliteFile(const TReadOnlySqliteFile&) = delete;
    TReadOnlySqliteFile& operator=(const TReadOnlySqliteFile&) = delete;

    // For a data set's ConnectionName.
    const QString& ConnectionName() const { return FName; }

private:
    QString FName;
};
