#pragma once

// The update client: keeps single files at the version the update service
// offers, fetching them in pieces of 102400 bytes; and the routines that put
// it to work at start-up, before the card is touched and before a client
// program starts.

#include "contracts/UpdateLibrary_Intf.h"
#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "update/UpdateDownload.h"

#include <QString>
#include <memory>

class QWidget;
class TevProgressBar;

// Lives for one task: made with the server base address, used once, freed.
// Failures of the service or of writing the file leave every operation as
// exceptions; nothing is shown here.
class TAutoUpdate
{
public:
    explicit TAutoUpdate(const QString& aHttp);
    virtual ~TAutoUpdate();
    TAutoUpdate(const TAutoUpdate&) = delete;
    TAutoUpdate& operator=(const TAutoUpdate&) = delete;

    // True when the service says the file (full path or bare name) is out of
    // date; a missing or unversioned file is sent with an empty version.
    bool NeedUpdate(const QString& cFile);
    // Downloads the file when NeedUpdate says so.
    void CheckUpdate(const QString& cFile);
    // Downloads the bare-named file unless the copy in the program folder is
    // at or above cVer; the service is not asked whether it is out of date.
    void UpdateToVersion(const QString& cFile, const QString& cVer);
    // Downloads the file into the program folder when it is not there.
    void UpdateNotExist(const QString& cFile);
    // Fetches the file and stores it under cFile (a bare name: in the program
    // folder) once every piece is in; an empty download writes nothing.
    virtual void UpdateFile(const QString& cFile);

protected:
    IUpdateService& Svr() { return *FSvr; }
    // Fetches the file into a temporary file beside it (StreamChunks: with an
    // announced size, exactly that many bytes with pieces in flight), checks
    // it (signature, no rollback) and puts it under the name UpdateFile says;
    // an empty download writes nothing.
    void Install(const QString& cFile, qint32 announced, const TChunkHooks& hooks = {});

private:
    // Declared so that the proxy goes first, then the channel, then the message.
    std::unique_ptr<TROBinMessage> FMessage;
    std::unique_ptr<TROWinInetHTTPChannel> FChannel;
    std::shared_ptr<IUpdateService> FSvr;
};

// The same client with a small always-on-top window and a progress bar while
// a file downloads; the variant used everywhere. Pending window events run
// once per piece, so the window repaints and the program's timers may fire.
class TAutoUpdateProgress : public TAutoUpdate
{
public:
    using TAutoUpdate::TAutoUpdate;
    void UpdateFile(const QString& cFile) override;

    static inline const QString FormCaption = QStringLiteral("系統更新中...");

protected:
    static std::unique_ptr<QWidget> CreateUpdateForm();
    static TevProgressBar* CreateUpdateBar(QWidget* form);
};

// The text shown when the start-up update fails.
inline const QString StartupUpdateErrorMessage =
    QStringLiteral("系統無法執行,可能原因如下\n1.無法更新系統(請重試以管理者身份執行)\n2.無法連線網路(請檢查是否可上"
                   "網)\n3.伺服器停機或維護");
// The external updater, kept in the program folder.
inline const QString ExternalUpdaterName = QStringLiteral("UpdateCln.exe");

// True when start-up may go on. When the launcher is out of date, brings the
// external updater up to date, starts it with the update endpoint and the
// launcher's file name, asks the application to end and answers false. Any
// error shows StartupUpdateErrorMessage and answers false.
bool StartupUpdate(const QString& aHttp);
// The same without the error handling.
bool SelfUpdate(const QString& aHttp);
// Brings "HiSecure.dll" to 7.0.7.0 and "HiCOSPKCS11.dll" to 3.0.1.41495.
void UpdateCardLibraries(const QString& aHttp);
// Brings one file up to the service's version.
void UpdateFromServer(const QString& aHttp, const QString& aFile);
