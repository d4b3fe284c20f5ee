// The gallery's data editors: every data-bound factory on a demo SQLite
// database made when the gallery starts, with buttons to move, post and save.

#include "platform/data/SqlDataSet.h"
#include "platform/ui/ControlPlacement.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutDBEditors.h"
#include "tools/gallery/Gallery.h"

#include <QBuffer>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Builds a QString from a null-terminated UTF-16 literal, so the u"" Chinese text does not depend
// on the narrow source encoding.
QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Draws a 48 by 48 rounded blue badge with one white character and returns it as PNG bytes. The
// bytes go into the first person's photo column, so the image editor has a picture to show.
QByteArray BadgePng()
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 200));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 44, 44, 8, 8);
    painter.setPen(Qt::white);
    painter.setFont(QFont(U(u"標楷體"), 18, QFont::Bold));
    painter.drawText(picture.rect(), Qt::AlignCenter, U(u"員"));
    // The painter is ended before the pixmap is saved, so no active painter still holds the pixmap
    // while it is written out.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

const QString GalleryConnection = QStringLiteral("gallery");

// Makes the demo database at most once per process. The function-level statics keep the temporary
// directory, and the SQLite file in it, alive until the program exits, and made turns later calls
// into a plain true. made is set only after every statement and insert has run, so any false
// return leaves it false.
bool MakeDemoDatabase()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return true;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), GalleryConnection);
    db.setDatabaseName(dir.filePath(QStringLiteral("gallery.db")));
    // A temporary directory that could not be made gives no usable path, so both the directory and
    // the open are checked before any SQL runs.
    if (!dir.isValid() || !db.open())
        return false;
    QSqlQuery q(db);
    const QStringList statements = {
        "CREATE TABLE unit (code VARCHAR(4) PRIMARY KEY, name VARCHAR(12))",
        U(u"INSERT INTO unit VALUES ('A1', '中正分隊'), ('B2', '大安分隊'), ('C3', '信義分隊')"),
        "CREATE TABLE person (id INTEGER PRIMARY KEY, code VARCHAR(8), name VARCHAR(12), rank VARCHAR(6), "
        "salary DECIMAL(10,2), born DATE, shift TIMESTAMP, on_duty DECIMAL(1,0), unit VARCHAR(4), "
        "days INTEGER, status INTEGER, note TEXT, photo BLOB)",
    };
    for (const QString& sql : statements)
        if (!q.exec(sql))
            return false;
    // The thirteen placeholders follow the column order of person, so each row lists its values in
    // that same order.
    q.prepare("INSERT INTO person VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Three rows are written out by hand. The first fills every column, including the badge. The
    // second has no photo. The third has null salary, dates, duty flag, note and photo, so the
    // editors also show empty values.
    const QVariantList rows[] = {
        {1, "ff-001", U(u"王小明"), U(u"隊員"), "42350.50", "1985-03-12", "2024-05-01 08:30:00", 1, "B2", 5, 1,
         U(u"救護技術員，\n負責夜間勤務。"), BadgePng()},
        {2, "ff-002", U(u"陳美玲"), U(u"小隊長"), "51800.00", "1979-11-30", "2024-05-01 20:00:00", 0, "A1", 10, 2,
         U(u"駕駛消防車。"), QVariant()},
        {3, "ff-003", U(u"林志豪"), U(u"隊員"), QVariant(), QVariant(), QVariant(), QVariant(), "C3", 0, 0, QVariant(),
         QVariant()},
    };
    for (const QVariantList& row : rows) {
        for (const QVariant& value : row)
            q.addBindValue(value);
        if (!q.exec())
            return false;
    }
    // A station's roll, for the grids: enough rows to select and sum.
    const QStringList family{U(u"張"), U(u"李"), U(u"黃"), U(u"吳"), U(u"劉"), U(u"蔡"), U(u"楊"), U(u"許")};
    const QStringList given{U(u"建宏"), U(u"怡君"), U(u"俊傑"), U(u"淑芬"), U(u"家豪"), U(u"雅婷")};
    const QStringList units{"A1", "B2", "C3"};
    // Ids 4 to 18 add fifteen rows whose values are derived from id. For id 4: code ff-004; name
    // 劉家豪 from family[4] and given[4]; rank 隊員, since 4 is not a multiple of 5; salary 36000 + 4 ×
    // 1375.5 = 41502.00; born 1979-05-05; shift null; on_duty 0; unit B2; days 4; status 1; and a
    // null note, since 4 % 4 is 0.
    for (int id = 4; id <= 18; ++id) {
        const QVariantList row{id,
                               QStringLiteral("ff-%1").arg(id, 3, 10, QLatin1Char('0')),
                               family[id % family.size()] + given[id % given.size()],
                               id % 5 == 0 ? U(u"小隊長") : U(u"隊員"),
                               QString::number(36000 + id * 1375.5, 'f', 2),
                               QDate(1975 + id, 1 + id % 12, 1 + id % 28).toString(Qt::ISODate),
                               QVariant(),
                               id % 2,
                               units[id % 3],
                               id % 6,
                               id % 3,
                               id % 4 == 0 ? QVariant() : QVariant(U(u"第%1梯次訓練結訓。").arg(id % 4)),
                               QVariant()};
        for (const QVariant& value : row)
            q.addBindValue(value);
        if (!q.exec())
            return false;
    }
    made = true;
    return true;
}

namespace {

// Pointers to the objects that OpenDemoData makes. The layout control owns all of them, so this
// struct owns nothing.
struct TDemoData
{
    TSqlDataSet* People;
    TDataSource* PeopleSource;
    TDataSource* UnitSource;
};

// Data sets for one layout control, owned by it.
TDemoData OpenDemoData(TevLayOutControl* lc)
{
    auto* people = new TSqlDataSet(lc);
    people->ConnectionName = GalleryConnection;
    people->UpdateTableName = QStringLiteral("person");
    // The left join keeps a person whose unit code has no unit row, giving a null unit_name. ORDER
    // BY p.id keeps navigation in id order.
    people->SetSQL(QStringLiteral("SELECT p.*, u.name AS unit_name FROM person p "
                                  "LEFT JOIN unit u ON u.code = p.unit ORDER BY p.id"));
    people->Open();
    // The joined name is shown, never written.
    TField* unitName = people->FieldByName("unit_name");
    // unit_name comes from unit, not from person, which is the update table. Both flags are
    // therefore cleared here, before any editor binds to the field.
    unitName->SetReadOnly(true);
    unitName->SetProviderFlags({});
    auto* units = new TSqlDataSet(lc);
    units->ConnectionName = GalleryConnection;
    units->SetSQL(QStringLiteral("SELECT code, name FROM unit ORDER BY code"));
    units->Open();

    // FieldByName is called on each name without a check, and every name here is a column of p.*
    // or the joined unit_name.
    const struct
    {
        const char* name;
        const char16_t* label;
    } labels[] = {{"code", u"代號"},         {"name", u"姓名"},      {"rank", u"職稱"},      {"salary", u"薪資"},
                  {"born", u"生日"},         {"shift", u"上班時間"}, {"on_duty", u"值勤中"}, {"unit", u"分隊"},
                  {"days", u"勤務日"},       {"status", u"狀態"},    {"note", u"備註"},      {"photo", u"照片"},
                  {"unit_name", u"分隊名稱"}};
    for (const auto& label : labels)
        people->FieldByName(label.name)->SetDisplayLabel(U(label.label));
    people->FieldByName("salary")->SetDisplayWidth(12);

    // The people source feeds the editors and the units source feeds the lookup list. Assigning
    // lc->DataSource also makes people the control's own source.
    auto* peopleSource = new TDataSource(lc);
    peopleSource->SetDataSet(people);
    auto* unitSource = new TDataSource(lc);
    unitSource->SetDataSet(units);
    lc->DataSource = peopleSource;
    return {people, peopleSource, unitSource};
}

// Adds seven buttons to the control's button group: four move through people, two post or cancel
// the current edit, and one saves.
void Navigator(TevLayOutControl* lc, TSqlDataSet* people)
{
    const struct
    {
        const char16_t* caption;
        std::function<void()> run;
    } buttons[] = {
        {u"第一筆", [people] { people->First(); }},
        {u"上一筆", [people] { people->Prior(); }},
        {u"下一筆", [people] { people->Next(); }},
        {u"最後", [people] { people->Last(); }},
        {u"確定", [people] { people->CheckBrowseMode(); }},
        {u"取消", [people] { people->Cancel(); }},
        {u"存檔",
         [people] {
             // Posting first puts any pending edit into the data set, so ApplyUpdates also writes
             // the record being edited.
             people->CheckBrowseMode();
             people->ApplyUpdates();
         }},
    };
    // buttons is a local array that is gone once Navigator returns. Each std::function is
    // therefore copied into run and captured by value, so the action keeps its own copy.
    for (const auto& button : buttons) {
        auto run = button.run;
        TevAction* action = lc->NewAction(
            U(button.caption), [run](QObject*) { run(); }, nullptr);
        lc->ButtonGroup()->NewButton(action, ahLeft);
    }
}

void DataEditors(TevLayOutControl* lc)
{
    // When the database cannot be made, the page shows only a red message and builds no data sets,
    // buttons or editors.
    if (!MakeDemoDatabase()) {
        lc->Group()->NewLabelRed(avTop, ahLeft, U(u"無法建立示範資料庫"), 0, 0);
        return;
    }
    const TDemoData data = OpenDemoData(lc);
    TSqlDataSet* p = data.People;
    Navigator(lc, p);
    TevLayoutGroup* main = lc->Group();

    TevLayoutGroup* top = main->NewSubHoriGroup(avTop, ahClient, U(u"文字"), false);
    TevLayoutGroup* left = top->NewSubGroup(avTop, ahLeft, QString(), false);
    // Several editors share one field: code feeds four, and name, shift, days and note feed two
    // each, so different editor kinds show the same current value side by side.
    left->NewDBUpperCaseTextEdit(avTop, ahLeft, p->FieldByName("code"));
    left->NewDBTextEdit(avTop, ahLeft, p->FieldByName("name"));
    left->NewDBComboBox(avTop, ahLeft, p->FieldByName("rank"), {U(u"隊員"), U(u"小隊長"), U(u"分隊長")}, true);
    left->NewDBButtonEdit(avTop, ahLeft, p->FieldByName("code"));
    TevLayoutGroup* right = top->NewSubGroup(avTop, ahLeft, QString(), false);
    right->NewDBMasktEdit(avTop, ahLeft, p->FieldByName("code"))->SetEditMask(QStringLiteral(">AA-999;_"));
    right->NewDBStaticText(avTop, ahLeft, p->FieldByName("name"), true);
    right->NewDBLabel(avTop, ahLeft, p->FieldByName("salary"), true);
    TevDBImage* photo = top->NewDBImage(avTop, ahLeft, p->FieldByName("photo"));
    SetWidth(photo, 56);
    SetHeight(photo, 56);

    TevLayoutGroup* values = main->NewSubGroup(avTop, ahClient, U(u"數值與日期"), false);
    TevLayoutGroup* numbers = values->NewSubHoriGroup(avTop, ahClient, QString(), false);
    numbers->NewDBSpinEdit(avTop, ahLeft, p->FieldByName("salary"));
    // NewDBDateEdit takes the date-time field class, so born is cast down; a field of another
    // class would be passed as null.
    numbers->NewDBDateEdit(avTop, ahLeft, dynamic_cast<TDateTimeField*>(p->FieldByName("born")));
    TevLayoutGroup* times = values->NewSubHoriGroup(avTop, ahClient, QString(), false);
    times->NewDBDateTimeEdit(avTop, ahLeft, p->FieldByName("shift"), tfHourMin);
    times->NewDBTimeEdit(avTop, ahLeft, p->FieldByName("shift"), tfHourMinSec, true);

    TevLayoutGroup* lists = main->NewSubHoriGroup(avTop, ahClient, U(u"選項與清單"), false);
    lists->NewDBCheckBox(avTop, ahLeft, p->FieldByName("on_duty"));
    // The lookup list is keyed on unit.code, which person.unit holds. It lists code and name, and
    // ListFieldIndex 0 picks code from that pair. NewDBLookups also gets the read-only unit_name
    // to show the matching name.
    auto* unitList = new TcxEditRepositoryLookupComboBoxItem(lc);
    unitList->Properties()->ListSource = data.UnitSource;
    unitList->Properties()->KeyFieldNames = QStringLiteral("code");
    unitList->Properties()->SetListFieldNames(QStringLiteral("code;name"));
    unitList->Properties()->ListFieldIndex = 0;
    lists->NewDBLookups(avTop, ahLeft, p->FieldByName("unit"), p->FieldByName("unit_name"), unitList);
    TevDBImageComboBox* status = lists->NewDBImageComboBox(avTop, ahLeft, p->FieldByName("status"));
    // The three items carry values 0 to 2. The hand-written rows hold 1, 2 and 0 and the generated
    // rows hold id % 3, so every row's status matches an item.
    const QColor colours[] = {Qt::gray, QColor(0, 150, 0), QColor(200, 40, 40)};
    const QString states[] = {U(u"休假"), U(u"值班"), U(u"出勤")};
    for (int i = 0; i < 3; ++i) {
        QPixmap dot(12, 12);
        dot.fill(colours[i]);
        status->AddItem(QIcon(dot), states[i], i);
    }

    TevLayoutGroup* bottom = main->NewSubHoriGroup(avTop, ahClient, QString(), false);
    TevLayoutGroup* days = bottom->NewSubGroup(avTop, ahLeft, U(u"勤務日"), false);
    // The weekday items are defined once here. The check list box is filled from their
    // descriptions, so both editors of days list the same five choices.
    auto* weekdays = new TcxEditRepositoryCheckComboBox(lc);
    weekdays->Items = {{U(u"週一")}, {U(u"週二")}, {U(u"週三")}, {U(u"週四")}, {U(u"週五")}};
    days->NewDBCheckComboBox(avTop, ahLeft, p->FieldByName("days"))->SetRepositoryItem(weekdays);
    TevDBCheckListBox* checks = days->NewDBCheckListBox(avTop, ahLeft, p->FieldByName("days"));
    for (const auto& day : weekdays->Items)
        checks->AddItem(day.Description);
    SetHeight(checks, 60);
    SetHeight(bottom->NewDBMemoEdit(avTop, ahClient, p->FieldByName("note"), true), 70);
    SetHeight(bottom->NewDBStaticMemo(avTop, ahLeft, p->FieldByName("note"), true, true), 70);
}

} // namespace

// The page keeps the default minimum size of 1000 by 500.
TGalleryPage GalleryDataPage()
{
    return {QStringLiteral("data-editors"), DataEditors};
}
