#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret (a PIN) with zeros where it lies, in a way the compiler
// may not drop, and empties it. Only the holder's own copy is wiped: keep
// secrets in one unshared buffer.
void SecureWipe(QByteArray& secret);
void SecureWipe(QString& secret);
