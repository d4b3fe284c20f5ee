#pragma once

#include <QLoggingCategory>

// The card login's log; silent unless enabled (QT_LOGGING_RULES="velmora.cardlogin.debug=true").
// It carries library results and status words, never a PIN.
Q_DECLARE_LOGGING_CATEGORY(lcCardLogin)
