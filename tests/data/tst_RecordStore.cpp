// The records of a data set and the transitions of their pending changes,
// including carrying them (and the records' ids) over a re-read.

#include "platform/data/RecordStore.h"

#include <QtTest>

// QtTest runs each private slot as a case; transitions runs once for every row that
// transitions_data adds, and carryOver runs once.
class TestRecordStore : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void carryOver();
};

namespace {

// A record of (key, text, note).
QByteArray Rec(int key, const QString& text, const QString& note = u"n"_qs)
{
    // Key, text and note in that order, so RecordCodec::Decode(record, 0) is the key that
    // carryOver matches rows by.
    const QVariant values[] = {key, text, note};
    return RecordCodec::Encode(values, 3);
}

// Renders a record as key:text and adds /note only when the note is not the default "n": Rec(2,
// "b", "N") reads 2:b/N, while Rec(2, "b") reads 2:b.
QString Text(const QByteArray& record)
{
    return RecordCodec::Decode(record, 0).toString() + u':' + RecordCodec::Decode(record, 1).toString() +
           (RecordCodec::Decode(record, 2).toString() == u"n" ? QString()
                                                              : u'/' + RecordCodec::Decode(record, 2).toString());
}

// "1:a 2:B(M 2:b) 3:c(I) | 4:d": records with their pending change, then the deleted ones.
QString Describe(const TRecordStore& store)
{
    // Records appear in store order, each followed by its pending change, looked up by the
    // record's id; any status other than usInserted is shown as a modification with its original
    // data.
    QStringList parts;
    for (const TRecord& r : store.Records) {
        QString part = Text(r.Data);
        const auto change = store.Changes.find(r.Id);
        if (change != store.Changes.end())
            part += change->Status == usInserted ? u"(I)"_qs : u"(M "_qs + Text(change->Original) + u')';
        parts.append(part);
    }
    // Deleted rows follow the bar in the order Deleted holds them, so a new deletion shows at the
    // end, as in "4:d 1:a".
    QStringList deleted;
    for (const TRecord& r : store.Deleted)
        deleted.append(Text(r.Data));
    return parts.join(u' ') + u" | "_qs + deleted.join(u' ');
}

// As read: 1:a; modified: 2:b to 2:B; inserted: 3:c; deleted: 4:d.
TRecordStore Start()
{
    // Records are pushed as read, and MarkModified, MarkDeleted and MarkInserted then take
    // positions in Records, so each index refers to the vector as it stands at that call.
    TRecordStore store;
    for (const QByteArray& data : {Rec(1, u"a"_qs), Rec(2, u"b"_qs), Rec(4, u"d"_qs)})
        store.Records.push_back({data, TRecordStore::NewId()});
    store.MarkModified(1, Rec(2, u"B"_qs));
    // Index 2 is 4:d here; once it moves to Deleted the vector has two entries, so 3:c, pushed
    // next, lands at index 2 and is marked there.
    store.MarkDeleted(2);
    store.Records.push_back({Rec(3, u"c"_qs), TRecordStore::NewId()});
    store.MarkInserted(2);
    return store;
}

} // namespace

// Each row's step is a verb with an optional record index, and expected is the Describe text after
// that single step from Start().
void TestRecordStore::transitions_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << u""_qs << u"1:a 2:B(M 2:b) 3:c(I) | 4:d"_qs;
    QTest::newRow("modify as read") << u"modify 0"_qs << u"1:x(M 1:a) 2:B(M 2:b) 3:c(I) | 4:d"_qs;
    // Editing an already modified record replaces its data but keeps the first original 2:b, not
    // the intermediate 2:B.
    QTest::newRow("modify modified keeps as read") << u"modify 1"_qs << u"1:a 2:x(M 2:b) 3:c(I) | 4:d"_qs;
    QTest::newRow("modify inserted stays inserted") << u"modify 2"_qs << u"1:a 2:B(M 2:b) 3:x(I) | 4:d"_qs;
    QTest::newRow("same values: no change") << u"same 0"_qs << u"1:a 2:B(M 2:b) 3:c(I) | 4:d"_qs;
    QTest::newRow("delete as read") << u"delete 0"_qs << u"2:B(M 2:b) 3:c(I) | 4:d 1:a"_qs;
    // Deleting the modified record puts its original 2:b into Deleted, not the edited 2:B, while a
    // deleted insertion leaves no trace at all.
    QTest::newRow("delete modified: as read") << u"delete 1"_qs << u"1:a 3:c(I) | 4:d 2:b"_qs;
    QTest::newRow("delete inserted: gone") << u"delete 2"_qs << u"1:a 2:B(M 2:b) | 4:d"_qs;
    QTest::newRow("discard inserted") << u"discard 2"_qs << u"1:a 2:B(M 2:b) | 4:d"_qs;
    // Revert drops the insertion, restores 2:b and brings 4:d back; accept keeps the current data
    // and empties both Changes and Deleted.
    QTest::newRow("revert") << u"revert"_qs << u"1:a 2:b 4:d | "_qs;
    QTest::newRow("accept") << u"accept"_qs << u"1:a 2:B 3:c | "_qs;
}

void TestRecordStore::transitions()
{
    QFETCH(QString, step);
    QFETCH(QString, expected);
    TRecordStore store = Start();
    // The start row's empty step splits into one empty word, which matches no verb and leaves
    // Start() as it was; steps without an index get -1.
    const QStringList words = step.split(u' ');
    const int index = words.size() > 1 ? words[1].toInt() : -1;
    // Modify keeps the record's key from field 0 and sets its text to x, so the expected text
    // shows the same key with x.
    if (words[0] == u"modify")
        store.MarkModified(index, Rec(RecordCodec::Decode(store.Records[size_t(index)].Data, 0).toInt(), u"x"_qs));
    else if (words[0] == u"same")
        store.MarkModified(index, store.Records[size_t(index)].Data);
    else if (words[0] == u"delete")
        store.MarkDeleted(index);
    else if (words[0] == u"discard")
        store.Discard(index);
    else if (words[0] == u"revert")
        store.Revert();
    else if (words[0] == u"accept")
        store.Accept();
    QCOMPARE(Describe(store), expected);
    // ChangeCount must equal the records whose status is not usUnmodified plus the deleted ones;
    // for the start row that is 2 + 1 = 3.
    int pending = 0;
    for (size_t i = 0; i < store.Records.size(); ++i)
        pending += store.StatusOf(int(i)) != usUnmodified;
    QCOMPARE(store.ChangeCount(), pending + int(store.Deleted.size()));
}

// Before: 1:a as read, 2:b edited to 2:B, 3:c as read, 4:d deleted, 5:e
// inserted. At the server since: 2's note changed, 3 deleted, 6 added.
void TestRecordStore::carryOver()
{
    // old is the store before the re-read; the ids of rows 1 to 4 are saved to check where each
    // ends up after CarryOver.
    TRecordStore old;
    for (const QByteArray& data : {Rec(1, u"a"_qs), Rec(2, u"b"_qs), Rec(3, u"c"_qs), Rec(4, u"d"_qs)})
        old.Records.push_back({data, TRecordStore::NewId()});
    const quint64 id1 = old.Records[0].Id, id2 = old.Records[1].Id, id3 = old.Records[2].Id, id4 = old.Records[3].Id;
    old.MarkModified(1, Rec(2, u"B"_qs));
    // MarkDeleted(3) removes 4:d, so 5:e, pushed next, is at index 3, which is where id5 is read
    // from.
    old.MarkDeleted(3);
    old.Records.push_back({Rec(5, u"e"_qs), TRecordStore::NewId()});
    old.MarkInserted(3);
    const quint64 id5 = old.Records[3].Id;

    // fresh is the re-read: 3:c is gone, row 2's note is now N and 6:f is new, each fresh row
    // starting with a new id.
    TRecordStore fresh;
    for (const QByteArray& data : {Rec(1, u"a"_qs), Rec(2, u"b"_qs, u"N"_qs), Rec(4, u"d"_qs), Rec(6, u"f"_qs)})
        fresh.Records.push_back({data, TRecordStore::NewId()});
    const quint64 id6 = fresh.Records[3].Id;
    auto keyOf = [](const QByteArray& r) { return Values::TRecordKey({RecordCodec::Decode(r, 0)}); };
    // Field by field, the edit wins where it differs from what was read, and the server's value is
    // taken elsewhere; for row 2 the key and note n are unedited, so the server's 2 and N are
    // taken, while B differs from b and stays, giving 2:B/N.
    auto merge = [](const QByteArray& server, const QByteArray& asRead, const QByteArray& mine) {
        QVariant values[3];
        for (int i = 0; i < 3; ++i)
            values[i] = Values::Equal(RecordCodec::Decode(mine, i), RecordCodec::Decode(asRead, i))
                            ? RecordCodec::Decode(server, i)
                            : RecordCodec::Decode(mine, i);
        return RecordCodec::Encode(values, 3);
    };
    fresh.CarryOver(old, keyOf, merge);
    // The edited row's original becomes the server's row 2:b/N, 4:d, still at the server, moves to
    // Deleted, and the insertion 5:e follows every fresh row.
    QCOMPARE(Describe(fresh), u"1:a 2:B/N(M 2:b/N) 6:f 5:e(I) | 4:d"_qs);
    // Each row keeps its id; the row gone at the server takes its id with it.
    QCOMPARE(fresh.Records[0].Id, id1);
    QCOMPARE(fresh.Records[1].Id, id2);
    // 6:f has no old row, so it keeps the id it was read with.
    QCOMPARE(fresh.Records[2].Id, id6);
    QCOMPARE(fresh.Records[3].Id, id5);
    QCOMPARE(fresh.Deleted[0].Id, id4);
    QCOMPARE(fresh.IndexOfId(id3), -1);
    QVERIFY(fresh.Changes.contains(id2) && fresh.Changes.contains(id5));

    // Without a key nothing is matched: every old id is gone.
    TRecordStore keyless;
    // With an empty key nothing matches, so the fresh row keeps its own id and asRead's id1 is not
    // taken over.
    keyless.Records.push_back({Rec(1, u"a"_qs), TRecordStore::NewId()});
    TRecordStore asRead;
    asRead.Records.push_back({Rec(1, u"a"_qs), id1});
    keyless.CarryOver(
        asRead, [](const QByteArray&) { return Values::TRecordKey(); }, merge);
    QCOMPARE(keyless.IndexOfId(id1), -1);

    // Two old rows with one key: only one of them gets the fresh row.
    TRecordStore twice;
    twice.Records.push_back({Rec(7, u"x"_qs), id1});
    twice.Records.push_back({Rec(7, u"y"_qs), id2});
    TRecordStore one;
    one.Records.push_back({Rec(7, u"x"_qs), TRecordStore::NewId()});
    one.CarryOver(twice, keyOf, merge);
    // The first old row with key 7 takes the fresh row: id1 is kept and id2 is dropped.
    QCOMPARE(one.Records[0].Id, id1);
    QCOMPARE(one.IndexOfId(id2), -1);
}

// Expands to a main that creates a QCoreApplication and runs the test object's slots.
QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_RecordStore.moc"
