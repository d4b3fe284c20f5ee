#pragma once

#include <QString>
#include <QStringList>

// Puts a card library beside the running test program, where the card code
// (which loads "HiSecure.dll" and "HiCOSPKCS11.dll" by file name, program
// folder first) finds it; removes it again when the fixture ends.
//
// The test program needs a program folder of its own, or tests running at the
// same time would swap each other's libraries: give its target its own
// RUNTIME_OUTPUT_DIRECTORY after velmora_add_test, e.g.
//   set_target_properties(tst_x PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tst_x)
// Install() refuses the shared test folder.
//
// Real: our HiSecure.dll and the forwarding HiCOSPKCS11.dll; pair it with a
// TTokenFixture, which points the forwarding module at SoftHSM2's token.
// Fake*: the scripted card library (see TFakeCard); the variants lack
// LogoutToken (an entry point the checks call) or OCSPCheckCert (one they never call).
class TCardLibraryFixture
{
public:
    enum class TKind
    {
        Real,
        Fake,
        FakeWithoutLogout,
        FakeWithoutOcsp
    };

    TCardLibraryFixture() = default;
    ~TCardLibraryFixture();
    TCardLibraryFixture(const TCardLibraryFixture&) = delete;
    TCardLibraryFixture& operator=(const TCardLibraryFixture&) = delete;

    bool Install(TKind kind);
    void Remove(); // no card library at all: the launcher's "not installed" case
    QString ErrorText() const { return FError; }

private:
    QStringList FInstalled;
    QString FError;
};
