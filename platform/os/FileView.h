#pragma once

#include <QString>

// A read-only view of the first bytes of a file that is open for reading,
// taken through its C run-time descriptor (QFileDevice::handle()), without
// copying them. The file stays its owner's: the view neither closes it nor
// keeps it from being renamed once the view has ended.
class TFileView
{
public:
    // Maps `size` (> 0) bytes from the start; IsValid() tells whether it worked.
    TFileView(int descriptor, qint64 size);
    ~TFileView();
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;

    bool IsValid() const { return FData != nullptr; }
    const char* Data() const { return FData; }
    qint64 Size() const { return FSize; }
    // The system's reason when the view could not be made.
    const QString& ErrorText() const { return FError; }

private:
    const char* FData = nullptr;
    qint64 FSize = 0;
    QString FError;
};
