/*
 * Parses a filter expression into a tree of nodes once, then evaluates that tree for each record.
 * TParser reads the text one token at a time in Advance, and ParseOr, ParseAnd, ParseNot and
 * ParseComparison build the nodes, with OR binding loosest and NOT tightest. Field names are
 * checked against the data set while parsing, but the nodes keep only names.
 * TDataSetFilter::Accept resolves those names to fields on each evaluation through a cache of
 * field indexes, and the caller's valueOf reads each field's value for the record. Any syntax or
 * name error throws EDatabaseError quoting the whole expression.
 */
#include "platform/data/DataSetFilter.h"

#include "platform/data/DataSet.h"

#include "platform/data/Values.h"

#include <QRegularExpression>
#include <vector>

struct TDataSetFilter::TNode
{
    enum TKind
    {
        nAnd,
        nOr,
        nNot,
        nCompare,
        nIsNull,
        nLike
    } Kind = nCompare;
    QString Op;
    // nAnd and nOr use both children; nNot uses only Left; comparison kinds use neither.
    std::unique_ptr<TNode> Left, Right;
    // Operands of a comparison: a field (by name; fields can be re-made
    // after the filter was parsed), or a constant.
    QString LeftField, RightField;
    QVariant LeftValue, RightValue;
    // Filled only for nLike, compiled once at parse time.
    QRegularExpression Pattern;
};

namespace {

using TNode = TDataSetFilter::TNode;

struct TToken
{
    enum TType
    {
        tEnd,
        tName,
        tText,
        tNumber,
        tOp,
        tOpen,
        tClose
    } Type = tEnd;
    QString Text;
};

std::unique_ptr<TNode> MakeNode(TNode::TKind kind)
{
    auto node = std::make_unique<TNode>();
    node->Kind = kind;
    return node;
}

class TParser
{
public:
    // Reads the first token at once, so every parse step starts with FToken holding the next
    // unread token.
    TParser(const QString& text, const TDataSet& dataSet) : FText(text), FDataSet(dataSet) { Advance(); }

    std::unique_ptr<TNode> Parse()
    {
        auto node = ParseOr();
        if (FToken.Type != TToken::tEnd)
            Fail(QStringLiteral("unexpected '%1'").arg(FToken.Text));
        return node;
    }

private:
    // Quotes the whole expression, not just the failing token, so the message locates the error.
    [[noreturn]] void Fail(const QString& why) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression '%1': %2").arg(FText, why));
    }

    bool IsKeyword(const char* word) const
    {
        return FToken.Type == TToken::tName && FToken.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void Advance()
    {
        while (FPos < FText.size() && FText.at(FPos).isSpace())
            ++FPos;
        // An empty token has type tEnd, which is also how the end of the text is reported.
        FToken = {};
        if (FPos >= FText.size())
            return;
        const QChar c = FText.at(FPos);
        if (c == u'\'') {
            QString value;
            for (++FPos;; ++FPos) {
                if (FPos >= FText.size())
                    Fail(QStringLiteral("text without its closing quote"));
                if (FText.at(FPos) == u'\'') {
                    // A doubled quote inside text is one literal quote: 'it''s' yields it's.
                    if (FPos + 1 < FText.size() && FText.at(FPos + 1) == u'\'') {
                        value += u'\'';
                        ++FPos;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                value += FText.at(FPos);
            }
            FToken = {TToken::tText, value};
        } else if (c == u'[') {
            const qsizetype close = FText.indexOf(u']', FPos);
            if (close < 0)
                Fail(QStringLiteral("name without its closing ']'"));
            FToken = {TToken::tName, FText.mid(FPos + 1, close - FPos - 1)};
            FToken.Type = TToken::tName;
            FPos = close + 1;
            // Marks a bracketed name so ParseNot does not take [NOT] for the keyword; this branch
            // returns early to keep the flag set.
            FQuotedName = true;
            return;
        } else if (c.isDigit() || (c == u'-' && FPos + 1 < FText.size() && FText.at(FPos + 1).isDigit()) || c == u'.') {
            const qsizetype start = FPos++;
            while (FPos < FText.size() && (FText.at(FPos).isDigit() || FText.at(FPos) == u'.'))
                ++FPos;
            FToken = {TToken::tNumber, FText.mid(start, FPos - start)};
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = FPos++;
            while (FPos < FText.size() && (FText.at(FPos).isLetterOrNumber() || FText.at(FPos) == u'_'))
                ++FPos;
            FToken = {TToken::tName, FText.mid(start, FPos - start)};
        } else if (c == u'(' || c == u')') {
            FToken = {c == u'(' ? TToken::tOpen : TToken::tClose, QString(c)};
            ++FPos;
        } else {
            // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
            static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
            for (const char* op : ops) {
                const QLatin1String o(op);
                if (QStringView(FText).mid(FPos).startsWith(o)) {
                    FToken = {TToken::tOp, QString(o)};
                    FPos += o.size();
                    break;
                }
            }
            if (FToken.Type == TToken::tEnd)
                Fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        FQuotedName = false;
    }

    // Left-associative: "a OR b OR c" becomes (a OR b) OR c, and "a OR b AND c" becomes a OR (b
    // AND c) because ParseAnd binds first.
    std::unique_ptr<TNode> ParseOr()
    {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            auto node = MakeNode(TNode::nOr);
            node->Left = std::move(left);
            node->Right = ParseAnd();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<TNode> ParseAnd()
    {
        auto left = ParseNot();
        while (IsKeyword("AND")) {
            Advance();
            auto node = MakeNode(TNode::nAnd);
            node->Left = std::move(left);
            node->Right = ParseNot();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<TNode> ParseNot()
    {
        // NOT recurses into itself, so "NOT NOT x" nests twice and NOT applies only to the next
        // comparison or parenthesised group.
        if (IsKeyword("NOT") && !FQuotedName) {
            Advance();
            auto node = MakeNode(TNode::nNot);
            node->Left = ParseNot();
            return node;
        }
        if (FToken.Type == TToken::tOpen) {
            Advance();
            auto node = ParseOr();
            if (FToken.Type != TToken::tClose)
                Fail(QStringLiteral("missing ')'"));
            Advance();
            return node;
        }
        return ParseComparison();
    }

    void ParseOperand(QString& field, QVariant& value)
    {
        switch (FToken.Type) {
        case TToken::tName:
            if (!FDataSet.FindField(FToken.Text))
                Fail(QStringLiteral("no field '%1'").arg(FToken.Text));
            // Stores the field's own spelling of the name, so Accept's cached lookup can compare
            // names exactly even when the expression's case differs.
            field = FDataSet.FindField(FToken.Text)->FieldName();
            break;
        case TToken::tText:
            value = FToken.Text;
            break;
        case TToken::tNumber: {
            bool ok = false;
            // Every number constant becomes a double; Compare then converts it to the kind of the
            // other operand.
            value = FToken.Text.toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("bad number '%1'").arg(FToken.Text));
            break;
        }
        default:
            Fail(FToken.Type == TToken::tEnd ? QStringLiteral("unexpected end")
                                             : QStringLiteral("unexpected '%1'").arg(FToken.Text));
        }
        Advance();
    }

    std::unique_ptr<TNode> ParseComparison()
    {
        auto node = MakeNode(TNode::nCompare);
        ParseOperand(node->LeftField, node->LeftValue);
        if (IsKeyword("IS")) {
            Advance();
            node->Kind = TNode::nIsNull;
            if (IsKeyword("NOT")) {
                // Op "NOT" marks IS NOT NULL; Evaluate flips the null test when it sees it.
                node->Op = QStringLiteral("NOT");
                Advance();
            }
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("IS without NULL"));
            Advance();
            return node;
        }
        if (IsKeyword("LIKE")) {
            Advance();
            node->Kind = TNode::nLike;
            if (FToken.Type != TToken::tText)
                Fail(QStringLiteral("LIKE needs a text"));
            QString re;
            // LIKE wildcards map to regex: '%' to ".*", '_' to "."; every other character is
            // escaped. So 'A_%' becomes A..* anchored on both ends, case-insensitive, with dots
            // matching newlines.
            for (const QChar c : FToken.Text)
                re += c == u'%'   ? QStringLiteral(".*")
                      : c == u'_' ? QStringLiteral(".")
                                  : QRegularExpression::escape(QString(c));
            node->Pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
            Advance();
            return node;
        }
        if (FToken.Type != TToken::tOp)
            Fail(FToken.Type == TToken::tEnd ? QStringLiteral("a comparison is missing its operator")
                                             : QStringLiteral("unexpected '%1'").arg(FToken.Text));
        // "!=" is stored as "<>", so Evaluate checks only one spelling of inequality.
        node->Op = FToken.Text == u"!=" ? QStringLiteral("<>") : FToken.Text;
        Advance();
        ParseOperand(node->RightField, node->RightValue);
        return node;
    }

    const QString& FText;
    const TDataSet& FDataSet;
    qsizetype FPos = 0;
    TToken FToken;
    bool FQuotedName = false;
};

// A constant typed into the expression takes the kind of the field it is
// compared with: a number against a decimal held as text, a date-time text
// against a date-time (so '2024-05-01 08:30' is that time however the
// field's values are spelt).
int Compare(const QVariant& a, const QVariant& b)
{
    return Values::Compare(Values::AsKindOf(a, b), Values::AsKindOf(b, a));
}

// Evaluates a tree to true or false; AND and OR short-circuit, so the right side's fields are not
// read when the left side decides.
bool Evaluate(const TNode& node, const std::function<QVariant(const QString&)>& valueOf)
{
    auto operand = [&](const QString& field, const QVariant& constant) {
        return field.isEmpty() ? constant : valueOf(field);
    };
    switch (node.Kind) {
    case TNode::nAnd:
        return Evaluate(*node.Left, valueOf) && Evaluate(*node.Right, valueOf);
    case TNode::nOr:
        return Evaluate(*node.Left, valueOf) || Evaluate(*node.Right, valueOf);
    case TNode::nNot:
        // NOT inverts the two-valued result, so NOT [x] = 1 accepts a record whose x is null,
        // since the comparison itself gave false.
        return !Evaluate(*node.Left, valueOf);
    case TNode::nIsNull:
        return Values::IsNull(operand(node.LeftField, node.LeftValue)) != (node.Op == u"NOT");
    case TNode::nLike: {
        const QVariant v = operand(node.LeftField, node.LeftValue);
        // A null value never matches any pattern, not even '%'.
        return !Values::IsNull(v) && node.Pattern.match(Values::IsoText(v)).hasMatch();
    }
    case TNode::nCompare: {
        const QVariant a = operand(node.LeftField, node.LeftValue);
        const QVariant b = operand(node.RightField, node.RightValue);
        if (Values::IsNull(a) || Values::IsNull(b))
            return false; // as in SQL: nothing equals or orders against null
        const int c = Compare(a, b);
        if (node.Op == u"=")
            return c == 0;
        if (node.Op == u"<>")
            return c != 0;
        if (node.Op == u"<")
            return c < 0;
        if (node.Op == u">")
            return c > 0;
        if (node.Op == u"<=")
            return c <= 0;
        // Any other operator is ">=", the only one left after the parser's list.
        return c >= 0;
    }
    }
    return false;
}

} // namespace

// Parsing happens in the initializer, so a bad expression throws before a filter object exists.
TDataSetFilter::TDataSetFilter(const QString& expression, const TDataSet& dataSet)
    : FRoot(TParser(expression, dataSet).Parse()), FDataSet(&dataSet), FText(expression)
{}

TDataSetFilter::~TDataSetFilter() = default;

bool TDataSetFilter::Accept(const std::function<QVariant(const TField*)>& valueOf) const
{
    // Fields are found by name on every use: the data set may have re-made
    // them since the expression was parsed.
    return Evaluate(*FRoot, [&](const QString& name) {
        const QList<TField*>& fields = FDataSet->Fields();
        // FIndexes caches each name's field position. A cached position is used only if the field
        // there still has that exact name; otherwise the name is looked up again and the cache
        // updated.
        const qsizetype at = FIndexes.value(name, -1);
        const TField* field = at >= 0 && at < fields.size() && fields[at]->FieldName() == name ? fields[at] : nullptr;
        if (!field && (field = FDataSet->FindField(name)))
            FIndexes.insert(name, field->Index());
        // A field removed since parsing makes evaluation throw rather than treating its value as
        // null.
        if (!field)
            throw EDatabaseError(QStringLiteral("Filter expression '%1': no field '%2'").arg(FText, name));
        return valueOf(field);
    });
}
