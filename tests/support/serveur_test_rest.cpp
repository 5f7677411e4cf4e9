// The REST layer of the local backend test server: reads with column lists,
// aliases, JSON paths and embedded tables; filters, order and ranges;
// inserts, upserts, updates and deletes with keys, unique and foreign-key
// constraints and row security; remote procedures.
#include "support/serveur_test.h"
#include "support/serveur_test_etat.h"
#include "support/serveur_test_saisies.h"

#include "base/horloge.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

using namespace serveur_test;

namespace {

// Throws the refusal as an ErreurSql and does not return, so a caller can go on as if its check
// had passed. Request code raises these at whatever depth, and traiterRest catches them at its end
// and turns them into the answer through reponseErreur. Its table writes work on a copy of the
// rows until their last step, so a refusal raised on the way leaves the table's rows as they were.
// Raised through semer, the exception goes on to semer's own caller.
[[noreturn]] void echec(const QString &code, const QString &message, int statut = 400, const QString &details = {},
    const QString &hint = {})
{
    throw ErreurSql{code, message, details, hint, statut};
}

// --- Column paths: "config->>logo", "a->b" -------------------------------------------------------

struct Chemin
{
    QString colonne;
    std::string colonne8; // the same, as the rows' key
    // The steps below the column, in order and without their quotes. Empty for a plain column,
    // which is what lets valeurLue hand out the stored value without a copy.
    QStringList cles;
    bool texte = false; // the last step was ->>
    // The key the value takes in an answer when no alias is given: "config->>logo" comes out as
    // "logo", a plain "nom" as "nom".
    QString nomSortie() const { return cles.isEmpty() ? colonne : cles.last(); }
};

// Cuts the text at each arrow, from left to right. "config->'a'->>b" gives the column config, the
// steps a and b, and texte true because the last arrow was "->>". The column is not checked here:
// callers pass it to verifierColonne where that matters.
Chemin analyserChemin(const QString &t)
{
    Chemin c;
    QString reste = t;
    qsizetype i = reste.indexOf(QStringLiteral("->"));
    c.colonne = i < 0 ? reste : reste.left(i);
    c.colonne8 = u8(c.colonne);
    while (i >= 0) {
        // The three characters are looked at before settling for two, since "->" is also the start
        // of "->>". Taking the short form first would leave a stray ">" at the head of the next
        // step.
        const bool texte = reste.mid(i, 3) == QStringLiteral("->>");
        reste = reste.mid(i + (texte ? 3 : 2));
        i = reste.indexOf(QStringLiteral("->"));
        QString cle = i < 0 ? reste : reste.left(i);
        if (cle.size() >= 2 && cle.startsWith(QLatin1Char('\'')) && cle.endsWith(QLatin1Char('\'')))
            cle = cle.mid(1, cle.size() - 2);
        c.cles << cle;
        c.texte = texte;
    }
    return c;
}

// A table declared without a list of columns accepts any name; the check has an effect just where
// the list is known.
void verifierColonne(const TableServeur &t, const QString &colonne)
{
    if (!t.def.colonnes.isEmpty() && !t.def.colonnes.contains(colonne))
        echec(QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(t.def.nom, colonne));
}

// Walks the path one step at a time and falls to null as soon as a step does not fit, so a missing
// key or a number out of range is an empty value and not an error. With {"logos":["a","b"]} in
// config, "config->logos->1" gives "b" and "config->logos->5" gives null. The row must be a JSON
// object, which completer makes sure of for the rows it prepares.
Json valeur(const Json &ligne, const Chemin &c)
{
    Json v = ligne.value(c.colonne8, Json());
    for (const QString &cle : c.cles) {
        bool entier = false;
        const int index = cle.toInt(&entier);
        // An object is tried first, so a step such as "0" is a key in an object and a position in
        // an array.
        if (v.is_object())
            v = v.value(u8(cle), Json());
        else if (v.is_array() && entier && index >= 0 && size_t(index) < v.size())
            v = v[size_t(index)];
        else
            v = Json();
    }
    // "->>" asks for text: a number 5 becomes the text "5", and then compares as text in filters
    // and sorts. Null stays null, so that "is.null" and the placing of empty values still work on
    // such a path.
    if (c.texte && !v.is_null() && !v.is_string())
        v = json::encoder(v);
    return v;
}

// The same value without a copy when the path is a plain column (reads go
// through every row of a table for each request).
const Json &valeurLue(const Json &ligne, const Chemin &c, Json &tampon)
{
    // The reference returned points at one of three things: this shared null, the row itself, or
    // the caller's tampon. It holds while the row stays in place and until tampon is used for
    // another reading, so a caller comparing two values needs two buffers.
    static const Json nul;
    if (c.cles.isEmpty()) {
        const auto it = ligne.find(c.colonne8);
        return it == ligne.end() ? nul : *it;
    }
    tampon = valeur(ligne, c);
    return tampon;
}

// --- Comparisons -----------------------------------------------------------------------------

// The general form: dates with a short zone ("+02") or any other shape the
// fast reading below leaves aside.
std::optional<qint64> instantGeneral(QString t)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (!date.match(t).hasMatch())
        return std::nullopt;
    // A bare date must be completed before the short-zone test below: "2024-03-01" ends in "-01",
    // which that test would take for a zone and lengthen with ":00".
    if (t.size() == 10)
        t += QStringLiteral("T00:00:00Z");
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    static const QRegularExpression courte(QStringLiteral("[+-]\\d{2}$"));
    if (courte.match(t).hasMatch())
        t += QStringLiteral(":00");
    QDateTime m = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!m.isValid())
        return std::nullopt;
    // A text without a zone is read by Qt as local time. Setting UTC keeps the clock reading and
    // changes the zone, so the result does not depend on the machine the tests run on.
    if (m.timeSpec() == Qt::LocalTime)
        m.setTimeZone(QTimeZone::utc());
    return m.toMSecsSinceEpoch();
}

// A text that is a moment, in milliseconds since 1970 (no zone reads as
// UTC). The usual shapes ("2024-03-01", "2024-03-01T10:00:00.000Z",
// "2024-03-01 10:00:00+02:00") are read by hand, the others by the general
// form: comparisons and sorts read thousands of them per request.
std::optional<qint64> instant(const QString &t)
{
    const qsizetype n = t.size();
    // Tests the bound itself, so it may be asked about a place past the end. nombre does not, and
    // reads its characters as digits without looking: it is called after chiffres has accepted the
    // same places.
    auto chiffre = [&](qsizetype i) { return i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    auto nombre = [&](qsizetype i, int longueur) {
        int v = 0;
        for (int k = 0; k < longueur; ++k)
            v = v * 10 + (t[i + k].unicode() - '0');
        return v;
    };
    auto chiffres = [&](qsizetype i, int longueur) {
        for (int k = 0; k < longueur; ++k)
            if (!chiffre(i + k))
                return false;
        return true;
    };
    // Too short for a date, or not a date at all: the common case of
    // identifiers and names. Other digits than ASCII ones go the general way.
    if (n < 10)
        return std::nullopt;
    if (!chiffres(0, 4) || t[4] != QLatin1Char('-') || !chiffres(5, 2) || t[7] != QLatin1Char('-') || !chiffres(8, 2)) {
        // A name of ten characters or more ends here as "not a moment" without meeting a regular
        // expression. One non-ASCII character among the first ten is enough to ask the general
        // form instead.
        for (qsizetype i = 0; i < 10; ++i)
            if (t[i].unicode() >= 0x80)
                return instantGeneral(t);
        return std::nullopt;
    }
    const int annee = nombre(0, 4), mois = nombre(5, 2), jour = nombre(8, 2);
    // A day the calendar does not have, such as 2024-02-30, is left to the general form, which
    // finds no moment in it; such a text is then compared as plain text.
    if (annee < 1 || !QDate::isValid(annee, mois, jour))
        return instantGeneral(t);
    qint64 ms = 0, decalage = 0;
    if (n > 10) {
        // "T"/" " HH:MM:SS, then ".mmm", then "Z", "+HH:MM" or "+HH".
        if ((t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' ')) || n < 19 || !chiffres(11, 2)
            || t[13] != QLatin1Char(':') || !chiffres(14, 2) || t[16] != QLatin1Char(':') || !chiffres(17, 2))
            return instantGeneral(t);
        const int h = nombre(11, 2), mi = nombre(14, 2), s = nombre(17, 2);
        if (h > 23 || mi > 59 || s > 59)
            return instantGeneral(t);
        ms = ((h * 60 + mi) * 60 + s) * qint64(1000);
        qsizetype i = 19;
        if (i < n && t[i] == QLatin1Char('.')) {
            // Exactly three decimals are read here. A fraction of another length, such as ".5" or
            // ".123456", goes to the general form, because nombre's result is added as
            // milliseconds without scaling.
            if (!chiffres(i + 1, 3) || chiffre(i + 4))
                return instantGeneral(t);
            ms += nombre(i + 1, 3);
            i += 4;
        }
        // "Z" is a zero offset, so there is nothing to add; it must be the last character. A text
        // that ends right after the time passes through the last branch and also counts as UTC.
        if (i == n - 1 && t[i] == QLatin1Char('Z')) {
        } else if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            // Both forms must reach exactly to the end of the text. "+02:00" takes six characters
            // and "+02" three, so anything trailing sends the text to the general form.
            const bool longue = i + 6 == n && chiffres(i + 1, 2) && t[i + 3] == QLatin1Char(':') && chiffres(i + 4, 2);
            const bool courte = i + 3 == n && chiffres(i + 1, 2);
            if (!longue && !courte)
                return instantGeneral(t);
            const int zh = nombre(i + 1, 2), zm = longue ? nombre(i + 4, 2) : 0;
            if (zh > 13 || zm > 59)
                return instantGeneral(t);
            // The sign is that of the zone, and the offset is taken away below: a local time in
            // "+02:00" is two hours ahead of UTC, which gives 7200000 to subtract.
            decalage = (zh * 60 + zm) * qint64(60000) * (t[i] == QLatin1Char('-') ? -1 : 1);
        } else if (i != n) {
            return instantGeneral(t);
        }
    }
    // Days since 1970 in milliseconds, plus the time of day, minus the zone.
    // "1970-01-02T00:00:00+02:00" gives 86400000 + 0 - 7200000 = 79200000, the same as
    // "1970-01-01T22:00:00Z".
    return (QDate(annee, mois, jour).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * qint64(86400000) + ms
        - decalage;
}

int signe(qint64 x)
{
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

// A text with its moment, read once when it is compared many times.
struct Texte
{
    // This member must stay declared before moment: members are built in the order of declaration,
    // and moment is read from texte after the argument has been moved into it.
    QString texte;
    std::optional<qint64> moment;
    explicit Texte(QString t = {}) : texte(std::move(t)), moment(instant(texte)) {}
};

// Texts that are both moments compare as moments, others by code points.
int comparerTextes(const Texte &a, const Texte &b)
{
    // "2024-03-01" and "2024-03-01T00:00:00Z" are therefore equal although their texts differ.
    // Filters and sorts both come through here, and the search by halving in traiterRest relies on
    // the two agreeing on the order.
    if (a.moment && b.moment)
        return signe(*a.moment - *b.moment);
    return signe(a.texte.compare(b.texte));
}

// Ranks values of different kinds so that a column with mixed content still sorts in a fixed way:
// booleans, then numbers, then texts, then the rest. Null would fall in the last group, but trier
// places empty values before it compares.
int rang(const Json &v)
{
    return v.is_boolean() ? 0 : v.is_number() ? 1 : v.is_string() ? 2 : 3;
}

// ta and tb: the texts of a and b when they are texts.
int comparerValeurs(const Json &a, const Json &b, const Texte *ta, const Texte *tb)
{
    // Integers and decimals are compared together as doubles, so 2 and 2.0 are equal.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Both pointers must be set when both values are texts. trier fills them for each text it
    // reads and passes null for other kinds.
    if (a.is_string() && b.is_string())
        return comparerTextes(*ta, *tb);
    if (a.is_boolean() && b.is_boolean())
        return int(a.get<bool>()) - int(b.get<bool>());
    if (rang(a) != rang(b))
        return rang(a) - rang(b);
    // Two arrays or two objects have no order of their own, so their encoded texts are compared.
    // This gives the sort a repeatable order and no more meaning than that.
    return signe(qs(json::encoder(a)).compare(qs(json::encoder(b))));
}

// A stored value against a filter's text, the way the database casts the text
// to the column's type.
int comparerAuTexte(const Json &v, const Texte &texte)
{
    // The kind of the stored value decides how the filter's text is read, and the result has the
    // sign of stored minus asked: 7 against "5" gives 1, so "gt.5" keeps the row. A text that is
    // not a number raises an error here instead of counting as a mismatch, so "eq.abc" on a number
    // is refused.
    if (v.is_number()) {
        bool ok = false;
        const double x = texte.texte.toDouble(&ok);
        if (!ok)
            echec(QStringLiteral("22P02"),
                QStringLiteral("invalid input syntax for type numeric: \"%1\"").arg(texte.texte));
        const double y = v.get<double>();
        return y < x ? -1 : (y > x ? 1 : 0);
    }
    if (v.is_boolean()) {
        const QString t = texte.texte.toLower();
        if (t != QStringLiteral("true") && t != QStringLiteral("false") && t != QStringLiteral("t")
            && t != QStringLiteral("f"))
            echec(QStringLiteral("22P02"),
                QStringLiteral("invalid input syntax for type boolean: \"%1\"").arg(texte.texte));
        // Once the spelling is accepted, its first letter is enough. True stored against "false"
        // gives 1 - 0 = 1, which puts false before true.
        return int(v.get<bool>()) - int(t.startsWith(QLatin1Char('t')));
    }
    if (v.is_string())
        return comparerTextes(Texte(json::commeTexte(v)), texte);
    // Arrays and objects are compared for equality after decoding, so blanks in the filter's text
    // do not matter. The 1 means "different" and carries no order.
    try {
        return json::decoder(texte.texte) == v ? 0 : 1;
    } catch (const ErreurDecodage &) {
        echec(QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type json"));
    }
}

// The members of "(a,b,\"c,d\")".
QStringList elementsListe(const QString &t)
{
    QStringList r;
    if (!t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')')))
        echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (in.%1)\"").arg(t));
    // "()" has no members and gives an empty list, so "in.()" keeps no row. "(a,)" on the other
    // hand has two members, the second one empty, because finir runs once more after the loop.
    const QString dedans = t.mid(1, t.size() - 2);
    if (dedans.isEmpty())
        return r;
    QString courant;
    bool quote = false, cite = false;
    // As the backend does, a member without quotes loses its blanks at both ends.
    auto finir = [&] {
        r << (cite ? courant : courant.trimmed());
        courant.clear();
        cite = false;
    };
    // Commas split outside quotes, and inside them a backslash takes the next character as it is.
    // The quotes themselves are dropped: ( a ,"b,c") gives "a" and "b,c". cite remembers that
    // quotes were met, even after they close, so that finir leaves the blanks of such a member
    // alone.
    for (qsizetype i = 0; i < dedans.size(); ++i) {
        const QChar c = dedans[i];
        if (quote && c == QLatin1Char('\\') && i + 1 < dedans.size()) {
            courant += dedans[++i];
        } else if (c == QLatin1Char('"')) {
            quote = !quote;
            cite = true;
        } else if (!quote && c == QLatin1Char(',')) {
            finir();
        } else {
            courant += c;
        }
    }
    finir();
    return r;
}

struct Filtre
{
    Chemin chemin;
    // Set by the "not." prefix. It turns the result round at the end of accepte and does not apply
    // to an empty value met by a comparison, which is refused before that.
    bool non = false;
    QString operation;
    QString argument;

    // What the argument gives, worked out at the first row that needs it
    // (a faulty argument is an error only when a row is compared).
    mutable std::optional<Texte> texte;
    // The three members below are caches filled from a const method: changing argument after the
    // first row has been tested would leave them out of date. lireLogique removes the quotes from
    // argument before the filter is used.
    mutable std::optional<std::vector<Texte>> elements;
    mutable std::optional<QRegularExpression> motif;

    bool accepte(const Json &ligne) const
    {
        Json tampon;
        const Json &v = valeurLue(ligne, chemin, tampon);
        // "is" must come before the test for empty values, since it is the one operation that can
        // accept null. With "not.is.null" a null row gives r true and then false.
        if (operation == QStringLiteral("is")) {
            const QString a = argument.toLower();
            bool r;
            if (a == QStringLiteral("null"))
                r = v.is_null();
            else if (a == QStringLiteral("true") || a == QStringLiteral("false"))
                r = v.is_boolean() && v.get<bool>() == (a == QStringLiteral("true"));
            else
                echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (is.%1)\"").arg(argument));
            return non ? !r : r;
        }
        // A comparison with an empty value is never true, also negated.
        if (v.is_null())
            return false;
        if (!texte)
            texte.emplace(argument);
        bool r = false;
        if (operation == QStringLiteral("eq"))
            r = comparerAuTexte(v, *texte) == 0;
        else if (operation == QStringLiteral("neq"))
            r = comparerAuTexte(v, *texte) != 0;
        else if (operation == QStringLiteral("gt"))
            r = comparerAuTexte(v, *texte) > 0;
        else if (operation == QStringLiteral("gte"))
            r = comparerAuTexte(v, *texte) >= 0;
        else if (operation == QStringLiteral("lt"))
            r = comparerAuTexte(v, *texte) < 0;
        else if (operation == QStringLiteral("lte"))
            r = comparerAuTexte(v, *texte) <= 0;
        else if (operation == QStringLiteral("in")) {
            // The list is built aside and stored once complete. If reading it throws, elements
            // stays unset and the next row raises the same error, instead of being compared with
            // half a list.
            if (!elements) {
                std::vector<Texte> e;
                for (const QString &x : elementsListe(argument))
                    e.emplace_back(x);
                elements = std::move(e);
            }
            // Every member is compared: one that does not cast is an error
            // even after a match.
            for (const Texte &e : *elements)
                if (comparerAuTexte(v, e) == 0)
                    r = true;
        } else if (operation == QStringLiteral("like") || operation == QStringLiteral("ilike")) {
            // The argument is escaped first so that its own characters are taken literally, then
            // the escaped star is opened up: "jan*" becomes "jan\*", then "^jan.*$". The anchors
            // make the pattern cover the whole text and not a part of it.
            if (!motif) {
                const QString m = QRegularExpression::escape(argument)
                                      .replace(QStringLiteral("\\*"), QStringLiteral(".*"))
                                      .replace(QStringLiteral("%"), QStringLiteral(".*"));
                motif.emplace(QStringLiteral("^") + m + QStringLiteral("$"),
                    operation == QStringLiteral("ilike") ? QRegularExpression::CaseInsensitiveOption
                                                         : QRegularExpression::NoPatternOption);
            }
            r = motif->match(json::enTexte(v)).hasMatch();
        } else {
            echec(QStringLiteral("PGRST100"),
                QStringLiteral("\"failed to parse filter (%1.%2)\"").arg(operation, argument));
        }
        return non ? !r : r;
    }
};

// One column of a sort. croissant and videsEnPremier are independent: the first turns the
// comparison of values round, the second alone decides where empty values go.
struct Ordre
{
    Chemin chemin;
    bool croissant = true;
    bool videsEnPremier = false;
};

// A filter "colonne" = "op.valeur" (possibly "not.op.valeur").
Filtre lireFiltre(const TableServeur &t, const QString &colonne, const QString &val)
{
    Filtre f;
    f.chemin = analyserChemin(colonne);
    verifierColonne(t, f.chemin.colonne);
    QString v = val;
    if (v.startsWith(QStringLiteral("not."))) {
        f.non = true;
        v = v.mid(4);
    }
    // The first dot separates the operation from the argument, and later dots belong to the
    // argument: "eq.1.5" is eq with "1.5". The prefix "not." has to be gone by then, or it would
    // be taken for the operation.
    const qsizetype point = v.indexOf(QLatin1Char('.'));
    if (point < 0)
        echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(val));
    f.operation = v.left(point);
    f.argument = v.mid(point + 1);
    return f;
}

// or=(…) and and=(…): filters and nested and(…)/or(…) of a logic tree, a
// value quoted with "…" when it holds the tree's own characters.
struct Logique
{
    bool et = false;
    QList<Filtre> filtres;
    QList<Logique> sous;

    bool accepte(const Json &ligne) const
    {
        // One loop serves both kinds. Under "and" (et true) the first member that refuses settles
        // it as false; under "or" the first that accepts settles it as true. If no member settles
        // it, the answer is et itself. Members after the deciding one are not evaluated, so an
        // error they would raise does not appear.
        for (const Filtre &f : filtres)
            if (f.accepte(ligne) != et)
                return !et;
        for (const Logique &l : sous)
            if (l.accepte(ligne) != et)
                return !et;
        return et;
    }
};

// Splits the members at the commas that are outside nested parentheses and quotes, then reads each
// one. "(a.eq.1,and(b.gt.2,c.is.null))" gives the filter on a and one nested tree, read by calling
// itself on "(b.gt.2,c.is.null)". An empty "()" gives one empty member, which has no dot and is
// refused.
Logique lireLogique(const TableServeur &t, const QString &texte, bool et)
{
    if (!texte.startsWith(QLatin1Char('(')) || !texte.endsWith(QLatin1Char(')')))
        echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse logic tree (%1)\"").arg(texte));
    Logique l;
    l.et = et;
    const QString dedans = texte.mid(1, texte.size() - 2);
    QStringList membres;
    QString courant;
    int profondeur = 0;
    bool quote = false;
    for (qsizetype i = 0; i < dedans.size(); ++i) {
        const QChar c = dedans[i];
        if (quote && c == QLatin1Char('\\') && i + 1 < dedans.size()) {
            // The backslash is kept at this stage: the member is still raw text, and its escapes
            // are undone later, by the unquoting below, by elementsListe or by a nested call.
            // Removing it here would make an escaped quote look like a closing one.
            courant += c;
            courant += dedans[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quote = !quote;
        else if (!quote && c == QLatin1Char('('))
            ++profondeur;
        else if (!quote && c == QLatin1Char(')'))
            --profondeur;
        if (!quote && profondeur == 0 && c == QLatin1Char(',')) {
            membres << courant;
            courant.clear();
        } else {
            courant += c;
        }
    }
    membres << courant;
    for (const QString &m : membres) {
        if (m.startsWith(QStringLiteral("and(")) || m.startsWith(QStringLiteral("or("))) {
            const bool sousEt = m.startsWith(QStringLiteral("and("));
            // The word is cut off and its parenthesis kept, because lireLogique expects the text
            // to begin with one: 3 characters for "and", 2 for "or".
            l.sous << lireLogique(t, m.mid(sousEt ? 3 : 2), sousEt);
            continue;
        }
        const qsizetype point = m.indexOf(QLatin1Char('.'));
        if (point <= 0)
            echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse logic tree (%1)\"").arg(texte));
        Filtre f = lireFiltre(t, m.left(point), m.mid(point + 1));
        // Just an argument quoted as a whole is unquoted. The argument of "in" begins with a
        // parenthesis, so its inner quotes stay for elementsListe.
        if (f.argument.size() >= 2 && f.argument.startsWith(QLatin1Char('"'))
            && f.argument.endsWith(QLatin1Char('"'))) {
            QString v;
            for (qsizetype i = 1; i + 1 < f.argument.size(); ++i) {
                if (f.argument[i] == QLatin1Char('\\') && i + 2 < f.argument.size())
                    ++i;
                v += f.argument[i];
            }
            f.argument = v;
        }
        l.filtres << f;
    }
    return l;
}

// One parameter in the key of a query, unambiguous whatever the texts hold.
QString partieRequete(const QString &cle, const QString &valeur)
{
    // Each text is preceded by its length, so where one ends does not depend on what it holds: "a"
    // with "bc" gives "1:a2:bc", and "ab" with "c" gives "2:ab1:c". A plain join could give two
    // different queries the same cached list.
    return QString::number(cle.size()) + QLatin1Char(':') + cle + QString::number(valeur.size()) + QLatin1Char(':')
        + valeur;
}

// Sorts the rows at the indices (in table order) by the orders, keeping
// the table order of equal rows. Each row's values are read once, texts with
// their moments, rather than at every comparison.
void trier(const std::vector<Json> &table, std::vector<size_t> &indices, const QList<Ordre> &ordres)
{
    if (ordres.isEmpty() || indices.size() < 2)
        return;
    // v may point at the tampon of the same Cle, so these objects must not move once filled. The
    // vector below is given its full size at once and does not grow, and the sort moves ranks and
    // not keys.
    struct Cle
    {
        Json tampon;
        const Json *v = nullptr;
        std::optional<Texte> texte;
    };
    const size_t n = size_t(ordres.size());
    std::vector<Cle> cles(indices.size() * n);
    for (size_t i = 0; i < indices.size(); ++i)
        for (size_t k = 0; k < n; ++k) {
            Cle &c = cles[i * n + k];
            c.v = &valeurLue(table[indices[i]], ordres[qsizetype(k)].chemin, c.tampon);
            if (c.v->is_string())
                c.texte.emplace(json::commeTexte(*c.v));
        }
    // Places in the list are sorted, not the table indices, because a row's keys are found from
    // its place: row a, order k, is at a * n + k. The places are turned back into table indices at
    // the end. With indices 4, 7, 9 and sorted places 2, 0, 1, the result is 9, 4, 7.
    std::vector<size_t> rangs(indices.size());
    for (size_t i = 0; i < rangs.size(); ++i)
        rangs[i] = i;
    std::stable_sort(rangs.begin(), rangs.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < n; ++k) {
            const Ordre &o = ordres[qsizetype(k)];
            const Cle &ca = cles[a * n + k], &cb = cles[b * n + k];
            const Json &va = *ca.v, &vb = *cb.v;
            // Exactly one of the two is empty here, and the direction of the sort plays no part.
            // With empty values last, the row that has a value comes first, so the answer is true
            // when va is the one with a value.
            if (va.is_null() != vb.is_null())
                return va.is_null() == o.videsEnPremier;
            // Two empty values count as equal and the next order decides. If no order separates
            // the rows, false both ways lets the stable sort keep the table order.
            if (va.is_null())
                continue;
            const int c = comparerValeurs(va, vb, ca.texte ? &*ca.texte : nullptr, cb.texte ? &*cb.texte : nullptr);
            if (c != 0)
                return o.croissant ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<size_t> tries(indices.size());
    for (size_t i = 0; i < rangs.size(); ++i)
        tries[i] = indices[rangs[i]];
    indices = std::move(tries);
}

// Whether the logic filters are only "the rows after a key" in the order's
// first two columns, ascending with empty values last: c1.gt.x or
// (c1.eq.x and c2.gt.y). The rows they keep are then the end of the sorted
// list before its empty values.
bool suiteDeCle(const QList<Logique> &logiques, const QList<Ordre> &ordres)
{
    if (logiques.size() != 1 || ordres.size() < 2)
        return false;
    const Logique &l = logiques[0];
    const Ordre &o1 = ordres[0], &o2 = ordres[1];
    if (l.et || l.filtres.size() != 1 || l.sous.size() != 1 || !o1.croissant || !o2.croissant || o1.videsEnPremier
        || o2.videsEnPremier || !o1.chemin.cles.isEmpty() || !o2.chemin.cles.isEmpty())
        return false;
    const Logique &e = l.sous[0];
    // The shape is compared strictly, member by member and in this sequence: with order=jour,id it
    // accepts (jour.gt.X,and(jour.eq.X,id.gt.Y)) where both X are the same text. The same
    // condition written another way is not recognised, and traiterRest then tests it row by row on
    // its general path.
    const auto est = [](const Filtre &f, const Ordre &o, const char *op) {
        return !f.non && f.operation == QLatin1String(op) && f.chemin.cles.isEmpty()
            && f.chemin.colonne == o.chemin.colonne;
    };
    return e.et && e.sous.isEmpty() && e.filtres.size() == 2 && est(l.filtres[0], o1, "gt")
        && est(e.filtres[0], o1, "eq") && est(e.filtres[1], o2, "gt") && e.filtres[0].argument == l.filtres[0].argument;
}

// --- Column lists ------------------------------------------------------------------------------

struct Element
{
    bool etoile = false;
    QString alias;
    Chemin chemin;
    bool embarque = false;
    QString table;
    QList<Element> sous;
};

// Cuts at the commas outside parentheses, so "id,clients(id,nom)" gives two items. An empty end is
// dropped, while an empty item in the middle is passed on and refused by analyserSelect.
QStringList separer(const QString &t)
{
    QStringList r;
    QString courant;
    int profondeur = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('('))
            ++profondeur;
        if (c == QLatin1Char(')'))
            --profondeur;
        if (c == QLatin1Char(',') && profondeur == 0) {
            r << courant;
            courant.clear();
        } else {
            courant += c;
        }
    }
    if (!courant.isEmpty())
        r << courant;
    return r;
}

// Reads a column list, calling itself for what stands in the parentheses of an embedded table.
// "client:clients!lien(id,nom)" becomes the alias client, the table clients and the two columns id
// and nom; the part after "!" is cut off and does not take part in choosing the relation.
QList<Element> analyserSelect(const QString &texte)
{
    QList<Element> r;
    for (QString item : separer(texte)) {
        item = item.trimmed();
        Element e;
        if (item == QStringLiteral("*")) {
            e.etoile = true;
            r << e;
            continue;
        }
        const qsizetype parenthese = item.indexOf(QLatin1Char('('));
        qsizetype deuxPoints = item.indexOf(QLatin1Char(':'));
        while (deuxPoints >= 0 && item.mid(deuxPoints, 2) == QStringLiteral("::"))
            deuxPoints = -1; // a cast, not an alias
        // The colon must come before the parenthesis to be this item's alias. In "clients(n:nom)"
        // it stands inside, belongs to the nested list and is read by the nested call.
        if (deuxPoints > 0 && (parenthese < 0 || deuxPoints < parenthese)) {
            e.alias = item.left(deuxPoints);
            item = item.mid(deuxPoints + 1);
        }
        if (item.endsWith(QLatin1Char(')')) && item.contains(QLatin1Char('('))) {
            e.embarque = true;
            const qsizetype p = item.indexOf(QLatin1Char('('));
            e.table = item.left(p).section(QLatin1Char('!'), 0, 0);
            e.sous = analyserSelect(item.mid(p + 1, item.size() - p - 2));
        } else {
            // A cast is dropped: "total::text" reads the column total and returns the value as it
            // is stored.
            e.chemin = analyserChemin(item.section(QStringLiteral("::"), 0, 0));
        }
        if (item.isEmpty())
            echec(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(texte));
        r << e;
    }
    return r;
}

// Joins the texts of the columns into one key for sets and hashes. The separator after each value
// keeps ("a","bc") apart from ("ab","c"). avecNul is set to true when a value is null and is not
// set back to false, so the caller starts it at false.
QString cleTexte(const Json &ligne, const QStringList &colonnes, bool *avecNul = nullptr)
{
    QString r;
    for (const QString &c : colonnes) {
        const Json v = ligne.value(u8(c), Json());
        if (v.is_null() && avecNul)
            *avecNul = true;
        r += json::enTexte(v) + QChar(0x1f);
    }
    return r;
}

QString valeursTexte(const Json &ligne, const QStringList &colonnes)
{
    QStringList v;
    for (const QString &c : colonnes)
        v << json::enTexte(ligne.value(u8(c), Json()));
    return v.join(QStringLiteral(", "));
}

} // namespace

namespace {

// The engine of one request, working on the server's state.
class MoteurRest
{
public:
    MoteurRest(const ServeurTest &s, ServeurTest::Etat &etat, QString utilisateur)
        : serveur(s), d(etat), uid(std::move(utilisateur))
    {}

    const ServeurTest &serveur;
    ServeurTest::Etat &d;
    // Who asks; empty when there is no signed-in caller, as for seeds. It is handed to the row
    // rules and the gate, fills the caller's columns in completer, and makes refusSecurite answer
    // 401 instead of 403 when empty.
    QString uid;

    TableServeur &table(const QString &nom, const QString &schema = QStringLiteral("nuvra"))
    {
        // An unknown table and a wrong schema give the same 404. Calls from inside the engine
        // leave the schema at its default, and traiterRest passes the one taken from the headers.
        auto it = d.tables.find(nom);
        if (it == d.tables.end() || schema != QStringLiteral("nuvra"))
            echec(QStringLiteral("PGRST205"),
                QStringLiteral("Could not find the table '%1.%2' in the schema cache").arg(schema, nom), 404);
        return it->second;
    }

    // A table without a rule is open to everyone for every kind of access. A rule may also throw
    // instead of answering, which is why the writes test the request's filter before they come
    // here.
    bool permis(const TableServeur &t, const Json &ligne, Acces acces) const
    {
        return !t.def.securite || t.def.securite(ligne, uid, acces);
    }

    // The row a client writes, past row security, through the table's gate
    // (avant: the stored row an update changes).
    void controler(const TableServeur &t, const Json &ligne, const Json *avant = nullptr) const
    {
        passerPorte(t, Ecriture{avant, &ligne, uid, false});
    }

    // Every write of a row, whatever its path, through its table's gate.
    void passerPorte(const TableServeur &t, const Ecriture &e) const { serveur_test::passerPorte(serveur, t.def, e); }

    // The rows a procedure changed, each through its table's gate, before
    // the procedure's answer: the rows of each table it wrote as they stood
    // before (avant), paired with the rows now by the table's key.
    void passerPortesProcedure(const std::map<QString, std::vector<Json>> &avant) const
    {
        // Pairs old and new rows by the table's key to find out what the procedure did. A row
        // without an old one is an insertion, an old one not met again is a deletion, and a pair
        // with different content is an update; equal pairs are skipped. A procedure that changes a
        // row's key therefore shows as one insertion and one deletion. The last member of Ecriture
        // is true here and false for a client's direct write.
        for (const auto &[nom, anciennes] : avant) {
            const auto it = d.tables.find(nom);
            if (it == d.tables.end())
                continue;
            const TableServeur &t = it->second;
            QHash<QString, size_t> parCle;
            for (size_t i = 0; i < anciennes.size(); ++i)
                parCle.insert(cleTexte(anciennes[i], t.def.cle), i);
            std::vector<bool> gardee(anciennes.size(), false);
            for (const Json &l : t.lignes) {
                const auto a = parCle.constFind(cleTexte(l, t.def.cle));
                const Json *ancienne = a == parCle.cend() ? nullptr : &anciennes[*a];
                if (ancienne)
                    gardee[*a] = true;
                if (!ancienne || *ancienne != l)
                    passerPorte(t, Ecriture{ancienne, &l, uid, true});
            }
            for (size_t i = 0; i < anciennes.size(); ++i)
                if (!gardee[i])
                    passerPorte(t, Ecriture{&anciennes[i], nullptr, uid, true});
        }
    }

    [[noreturn]] void refusSecurite(const TableServeur &t) const
    {
        echec(QStringLiteral("42501"),
            QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(t.def.nom),
            uid.isEmpty() ? 401 : 403);
    }

    // Builds the answer's object in the order of the list; when two elements come out under the
    // same name, the later one replaces the earlier. An embedded table goes through embarquer,
    // which calls back here with the nested list, so the nesting follows that of the request.
    Json projeter(const TableServeur &t, const Json &ligne, const QList<Element> &selection)
    {
        Json r = Json::object();
        for (const Element &e : selection) {
            if (e.etoile) {
                for (auto it = ligne.begin(); it != ligne.end(); ++it)
                    r[it.key()] = it.value();
            } else if (!e.embarque) {
                verifierColonne(t, e.chemin.colonne);
                r[u8(e.alias.isEmpty() ? e.chemin.nomSortie() : e.alias)] = valeur(ligne, e.chemin);
            } else {
                r[u8(e.alias.isEmpty() ? e.table : e.alias)] = embarquer(t, ligne, e);
            }
        }
        return r;
    }

    // Finds the relation from the declared foreign keys, first from this table to the other, then
    // the other way. The first direction gives one object or null, the second a list that may be
    // empty. The first matching key decides, so a table that refers to itself is read as many to
    // one.
    Json embarquer(const TableServeur &t, const Json &ligne, const Element &e)
    {
        auto autre = d.tables.find(e.table);
        if (autre != d.tables.end()) {
            const TableServeur &x = autre->second;
            // Many to one: this row points at one row of the other table.
            for (const CleEtrangere &fk : t.def.etrangeres) {
                if (fk.table != e.table)
                    continue;
                const Json cle = ligne.value(u8(fk.colonne), Json());
                if (cle.is_null())
                    return Json();
                // The embedded row has its own security check for the caller. A target the caller
                // may not read gives null, as a missing one does, and so does not show that it
                // exists.
                for (const Json &l : x.lignes)
                    if (l.value(u8(fk.cible), Json()) == cle && permis(x, l, Acces::Lire))
                        return projeter(x, l, e.sous);
                return Json();
            }
            // One to many: rows of the other table point at this one.
            for (const CleEtrangere &fk : x.def.etrangeres) {
                if (fk.table != t.def.nom)
                    continue;
                // A hidden row is left out of the list without an error. A null key here gives an
                // empty list, since it must not pair with rows whose own reference is null.
                Json liste = Json::array();
                const Json cle = ligne.value(u8(fk.cible), Json());
                for (const Json &l : x.lignes)
                    if (!cle.is_null() && l.value(u8(fk.colonne), Json()) == cle && permis(x, l, Acces::Lire))
                        liste.push_back(projeter(x, l, e.sous));
                return liste;
            }
        }
        echec(QStringLiteral("PGRST200"),
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(t.def.nom, e.table));
    }

    // Key, unique and foreign-key checks of a whole table after a change.
    void verifier(const TableServeur &t, const std::vector<Json> &lignes, const std::vector<size_t> &ecrites)
    {
        // lignes holds the whole table as it would be after the write and ecrites the places just
        // written. The key columns and foreign keys are checked on the written rows, while
        // uniqueness looks at the whole list, because a new row can clash with an old one.
        for (size_t i : ecrites)
            for (const QString &c : t.def.cle)
                if (lignes[i].value(u8(c), Json()).is_null())
                    echec(QStringLiteral("23502"),
                        QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint")
                            .arg(c, t.def.nom));
        QList<Contrainte> contraintes;
        contraintes << Contrainte{t.def.cle, t.def.nom + QStringLiteral("_pkey")};
        for (const Contrainte &u : t.def.uniques)
            contraintes << Contrainte{u.colonnes,
                u.nom.isEmpty()
                    ? t.def.nom + QLatin1Char('_') + u.colonnes.join(QLatin1Char('_')) + QStringLiteral("_key")
                    : u.nom};
        for (const Contrainte &c : contraintes) {
            QSet<QString> vus;
            for (const Json &l : lignes) {
                bool nul = false;
                const QString k = cleTexte(l, c.colonnes, &nul);
                // A row with a null in one of the columns does not take part in the constraint, as
                // in SQL, so several such rows can live together.
                if (nul)
                    continue;
                if (vus.contains(k))
                    echec(QStringLiteral("23505"),
                        QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(c.nom), 409,
                        QStringLiteral("Key (%1)=(%2) already exists.")
                            .arg(c.colonnes.join(QStringLiteral(", ")), valeursTexte(l, c.colonnes)));
                vus.insert(k);
            }
        }
        for (const CleEtrangere &fk : t.def.etrangeres) {
            // For a key that points back to its own table, the proposed rows are searched and not
            // the stored ones. A parent and its child can then arrive in the same request,
            // whichever comes first.
            const std::vector<Json> &cibles = fk.table == t.def.nom ? lignes : table(fk.table).lignes;
            QSet<QString> presentes;
            for (const Json &l : cibles)
                presentes.insert(json::enTexte(l.value(u8(fk.cible), Json())));
            for (size_t i : ecrites) {
                const Json v = lignes[i].value(u8(fk.colonne), Json());
                if (!v.is_null() && !presentes.contains(json::enTexte(v)))
                    echec(QStringLiteral("23503"),
                        QStringLiteral("insert or update on table \"%1\" violates foreign key constraint \"%2\"")
                            .arg(t.def.nom,
                                fk.nom.isEmpty() ? t.def.nom + QLatin1Char('_') + fk.colonne + QStringLiteral("_fkey")
                                                 : fk.nom),
                        409,
                        QStringLiteral("Key (%1)=(%2) is not present in table \"%3\".")
                            .arg(fk.colonne, json::enTexte(v), fk.table));
            }
        }
    }

    // Rows removed from t must not be referenced by any table.
    void verifierReferences(const TableServeur &t, const std::vector<Json> &retirees)
    {
        // Looks through each table for keys that aim at this one, t itself included, and compares
        // their values with those of the rows removed. The rows read are the stored ones, so this
        // must run before the change is put in place. For a changed key, PATCH passes the old
        // version of the row.
        for (const auto &[nom, autre] : d.tables)
            for (const CleEtrangere &fk : autre.def.etrangeres) {
                if (fk.table != t.def.nom)
                    continue;
                QSet<QString> retires;
                for (const Json &l : retirees)
                    retires.insert(json::enTexte(l.value(u8(fk.cible), Json())));
                for (const Json &l : autre.lignes) {
                    const Json v = l.value(u8(fk.colonne), Json());
                    if (!v.is_null() && retires.contains(json::enTexte(v)))
                        echec(QStringLiteral("23503"),
                            QStringLiteral(
                                "update or delete on table \"%1\" violates foreign key constraint \"%2\" on table \"%3\"")
                                .arg(t.def.nom,
                                    fk.nom.isEmpty() ? nom + QLatin1Char('_') + fk.colonne + QStringLiteral("_fkey")
                                                     : fk.nom,
                                    nom),
                            409,
                            QStringLiteral("Key (%1)=(%2) is still referenced from table \"%3\".")
                                .arg(fk.cible, json::enTexte(v), nom));
                }
            }
    }

    // Turns what was sent into a full row, working on its own copy. The list of columns is applied
    // first, so a key outside it is dropped without an error, while an unknown key that remains is
    // refused.
    Json completer(const TableServeur &t, Json ligne, const QStringList *colonnes)
    {
        if (!ligne.is_object())
            echec(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        if (colonnes) {
            Json r = Json::object();
            for (const QString &c : *colonnes)
                if (ligne.contains(u8(c)))
                    r[u8(c)] = ligne[u8(c)];
            ligne = r;
        }
        for (auto it = ligne.begin(); it != ligne.end(); ++it)
            if (!t.def.colonnes.isEmpty() && !t.def.colonnes.contains(qs(it.key())))
                echec(QStringLiteral("PGRST204"),
                    QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                        .arg(qs(it.key()), t.def.nom));
        // A default fills a column that is absent. A null sent on purpose counts as present and
        // stays null. A default without a function gives null, so the column exists in the row
        // either way.
        for (const auto &[col, defaut] : t.def.defauts)
            if (!ligne.contains(u8(col)))
                ligne[u8(col)] = defaut ? defaut() : Json();
        // The caller's identity is a fallback as well: a value sent, or one just set by the
        // defaults, is kept. Without a caller the column is left absent.
        for (const QString &col : t.def.colonnesAppelant)
            if (!ligne.contains(u8(col)) && !uid.isEmpty())
                ligne[u8(col)] = u8(uid);
        return ligne;
    }
};

} // namespace

// Adds rows to those already there, creating the table when needed. Row security and the table's
// gate are not consulted, but keys and unique constraints are. The checks run on a copy holding
// all the new rows, so one bad row means that none of them is kept.
void ServeurTest::semer(const QString &nom, const Json &lignes)
{
    if (!aTable(nom)) {
        Table nouvelle;
        nouvelle.nom = nom;
        table(nouvelle);
    }
    MoteurRest m(*this, *d, {});
    TableServeur &t = m.table(nom);
    std::vector<Json> copie = t.lignes;
    std::vector<size_t> ecrites;
    const Json liste = lignes.is_array() ? lignes : Json::array({lignes});
    for (const Json &l : liste) {
        copie.push_back(m.completer(t, l, nullptr));
        ecrites.push_back(copie.size() - 1);
    }
    // Seeds may come in any order: foreign keys are not checked here.
    TableServeur sansReferences = t;
    sansReferences.def.etrangeres.clear();
    m.verifier(sansReferences, copie, ecrites);
    d->remplacer(t, std::move(copie));
}

ServeurTest::Reponse ServeurTest::traiterRest(const QByteArray &methode, const QString &chemin,
    const QList<QPair<QString, QString>> &parametres, const QMap<QString, QString> &entetes, const Json &corps,
    const QString &uid)
{
    try {
        const bool lecture = methode == "GET" || methode == "HEAD";
        QString schema = entetes.value(lecture ? QStringLiteral("accept-profile") : QStringLiteral("content-profile"));
        // A request without a profile header is taken to aim at "public", where this server has
        // neither tables nor procedures, so it ends in a "could not find" error. Reads name their
        // schema in accept-profile, the other methods in content-profile.
        if (schema.isEmpty())
            schema = QStringLiteral("public");
        else if (schema != QStringLiteral("nuvra"))
            echec(QStringLiteral("PGRST106"), QStringLiteral("The schema must be one of the following: nuvra"), 406);
        MoteurRest m(*this, *d, uid);

        // --- Procedures
        if (chemin.startsWith(QStringLiteral("rpc/"))) {
            const QString nom = chemin.mid(4);
            auto it = d->procedures.find(nom);
            if (it == d->procedures.end() || schema != QStringLiteral("nuvra") || methode != "POST") {
                QStringList noms;
                if (corps.is_object())
                    for (auto p = corps.begin(); p != corps.end(); ++p)
                        noms << qs(p.key());
                noms.sort();
                echec(QStringLiteral("PGRST202"),
                    noms.isEmpty()
                        ? QStringLiteral("Could not find the function %1.%2 without parameters in the schema cache")
                              .arg(schema, nom)
                        : QStringLiteral("Could not find the function %1.%2(%3) in the schema cache")
                              .arg(schema, nom, noms.join(QStringLiteral(", "))),
                    404);
            }
            const Procedure &procedure = it->second;
            // Its parameters first, as their types and checks would: the
            // kinds the contract declares, then texts and numbers.
            exigerParametres(nom, corps);
            // The gate runs inside the transaction and before the answer is made, so a row it
            // refuses leaves through enTransaction as an exception, just as an error of the
            // procedure itself does. A missing body counts as an empty object.
            const Json resultat = d->enTransaction([&] {
                Json r = procedure(Appel{corps.is_null() ? Json::object() : corps, uid, *this});
                m.passerPortesProcedure(d->avantProcedure);
                return r;
            });
            return reponseJson(200, resultat);
        }

        // --- Tables
        TableServeur &t = m.table(chemin, schema);
        std::optional<QString> select;
        QList<Filtre> filtres;
        QList<Logique> logiques;
        QList<Ordre> ordres;
        std::optional<qint64> decalage, limite;
        QString surConflit;
        std::optional<QStringList> colonnes;
        // The select list, the limits and the range are left out: two pages of the same filtered
        // and sorted list share one entry. The pieces are added in the order they were received,
        // so the same filters sent in another order make another entry.
        QString requete; // the filters and the order, what the matched rows depend on
        for (const auto &[cle, val] : parametres) {
            if (cle == QStringLiteral("select"))
                select = val;
            else if (cle == QStringLiteral("order")) {
                requete += partieRequete(cle, val);
                for (const QString &morceau : val.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    const QStringList p = morceau.split(QLatin1Char('.'));
                    Ordre o;
                    o.chemin = analyserChemin(p.value(0));
                    verifierColonne(t, o.chemin.colonne);
                    bool videsDonnes = false;
                    for (qsizetype i = 1; i < p.size(); ++i) {
                        if (p[i] == QStringLiteral("desc"))
                            o.croissant = false;
                        else if (p[i] == QStringLiteral("nullsfirst"))
                            o.videsEnPremier = videsDonnes = true;
                        else if (p[i] == QStringLiteral("nullslast"))
                            videsDonnes = true;
                        else if (p[i] != QStringLiteral("asc"))
                            echec(
                                QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse order (%1)\"").arg(val));
                    }
                    // The database's default: empty values come last ascending, first descending.
                    if (!videsDonnes)
                        o.videsEnPremier = !o.croissant;
                    ordres << o;
                }
            } else if (cle == QStringLiteral("offset"))
                decalage = val.toLongLong();
            else if (cle == QStringLiteral("limit"))
                limite = val.toLongLong();
            else if (cle == QStringLiteral("on_conflict"))
                surConflit = val;
            else if (cle == QStringLiteral("columns"))
                colonnes = val.split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (cle == QStringLiteral("or") || cle == QStringLiteral("and")) {
                // Left out of the key: a read paged by key is cut from the
                // list matched and sorted without it.
                logiques << lireLogique(t, val, cle == QStringLiteral("and"));
            } else {
                requete += partieRequete(cle, val);
                filtres << lireFiltre(t, cle, val);
            }
        }
        // The range has both ends included: "0-24" gives offset 0 and limit 24 - 0 + 1 = 25. "50-"
        // sets the offset and leaves the limit as it was. On a read it takes the place of an
        // offset given as a parameter.
        if (const QString plage = entetes.value(QStringLiteral("range")); !plage.isEmpty() && lecture) {
            const QStringList p = plage.split(QLatin1Char('-'));
            decalage = p.value(0).toLongLong();
            if (!p.value(1).isEmpty())
                limite = p.value(1).toLongLong() - *decalage + 1;
        }
        const QString prefer = entetes.value(QStringLiteral("prefer"));
        const bool representation = prefer.contains(QStringLiteral("return=representation"));
        const bool objet = entetes.value(QStringLiteral("accept")).contains(QStringLiteral("vnd.pgrst.object"));
        const QList<Element> selection = analyserSelect(select.value_or(QStringLiteral("*")));

        // Kept apart from the logic filters because its result is what the cached list under
        // requete holds; putting a logic filter in here would store a list that does not fit its
        // key.
        auto correspondFiltres = [&](const Json &l) {
            for (const Filtre &f : filtres)
                if (!f.accepte(l))
                    return false;
            return true;
        };
        auto correspond = [&](const Json &l) {
            if (!correspondFiltres(l))
                return false;
            for (const Logique &g : logiques)
                if (!g.accepte(l))
                    return false;
            return true;
        };
        // The answer of rows: one object when asked, else the list.
        auto repondreLignes = [&](int statut, const Json &liste) -> Reponse {
            // The check comes before the answer is built, and both zero rows and several are
            // refused. The writes call this before they replace the table when the count is wrong,
            // so the error also cancels the write.
            if (objet) {
                if (liste.size() != 1)
                    echec(QStringLiteral("PGRST116"),
                        QStringLiteral("JSON object requested, multiple (or no) rows returned"), 406,
                        QStringLiteral("The result contains %1 rows").arg(liste.size()));
                return reponseJson(statut, liste[0]);
            }
            return reponseJson(statut, liste);
        };

        if (lecture) {
            // The rows the filters match, in order, whoever asks: worked out
            // once while the table's rows stay (the database's index).
            const TableServeur::Ordonnees *ordonnees = nullptr;
            if (const auto it = t.ordonnees.find(requete); it != t.ordonnees.end())
                ordonnees = &it->second;
            if (!ordonnees) {
                TableServeur::Ordonnees o;
                std::vector<size_t> douteuses;
                for (size_t i = 0; i < t.lignes.size(); ++i) {
                    // The list is shared by callers with different rights, so a value that does
                    // not cast must not fail the request yet: the row may be one this caller
                    // cannot see. It is kept as doubtful and judged in vue. With "eq.abc" on a
                    // number, a caller who sees no such row gets an empty list, and one who does
                    // gets the error.
                    try {
                        if (correspondFiltres(t.lignes[i]))
                            o.indices.push_back(i);
                    } catch (const ErreurSql &) {
                        o.indices.push_back(i);
                        douteuses.push_back(i);
                    }
                }
                trier(t.lignes, o.indices, ordres);
                // The marks are laid out again after the sort, since aRevoir goes by place in the
                // sorted list. The binary search is possible because douteuses was filled in
                // growing order of index.
                o.aRevoir.assign(o.indices.size(), false);
                if (!douteuses.empty())
                    for (size_t k = 0; k < o.indices.size(); ++k)
                        o.aRevoir[k] = std::binary_search(douteuses.begin(), douteuses.end(), o.indices[k]);
                // A simple limit on memory: the seventeenth different query empties the store.
                // This has to happen before the new entry goes in, because ordonnees points into
                // the map for the rest of the request.
                if (t.ordonnees.size() >= 16)
                    t.ordonnees.clear();
                ordonnees = &(t.ordonnees[requete] = std::move(o));
            }
            // Whether the caller sees the row at place k of that list: the
            // row rules, checked on the rows returned.
            const auto vue = [&](size_t k) {
                const Json &l = t.lignes[ordonnees->indices[k]];
                // Security comes first. Only when the caller may read the row is a doubtful one
                // compared again, which then raises the error put aside when the list was made.
                return m.permis(t, l, Acces::Lire) && (!ordonnees->aRevoir[k] || correspondFiltres(l));
            };
            Json liste = Json::array();
            const qint64 debut = std::max<qint64>(0, decalage.value_or(0));
            const bool parCle = !logiques.isEmpty() && suiteDeCle(logiques, ordres);
            // Asked for, the number of rows matched in all, whatever the
            // range, as "Content-Range": the rows the caller sees.
            const bool compter = prefer.contains(QStringLiteral("count=exact"))
                || prefer.contains(QStringLiteral("count=planned"))
                || prefer.contains(QStringLiteral("count=estimated"));
            const auto repondrePage = [&](qint64 total) {
                Reponse r = repondreLignes(200, liste);
                if (compter && r.statut == 200) {
                    const QByteArray plage = liste.empty()
                        ? QByteArrayLiteral("*")
                        : QByteArray::number(debut) + '-' + QByteArray::number(debut + qint64(liste.size()) - 1);
                    r.entetes.append({QByteArrayLiteral("Content-Range"), plage + '/' + QByteArray::number(total)});
                }
                return r;
            };
            if (debut == 0 && (logiques.isEmpty() || parCle)) {
                // The first page, or the rows after a key: found by halving
                // in the list's own order (as the database's index finds
                // them), then walked until the page is full.
                const std::vector<size_t> &ix = ordonnees->indices;
                size_t de = 0, a = ix.size();
                if (parCle) {
                    const Chemin &premier = ordres[0].chemin;
                    Json tampon;
                    // Empty values are last in this order, so the first search finds where they
                    // begin and the second looks in front of that place for the first row after
                    // the key. With rows (1,1), (1,2), (2,1), (null,5) and the key (1,1), a is 3
                    // and de is 1, which leaves (1,2) and (2,1).
                    a = size_t(std::partition_point(ix.begin(), ix.end(), [&](size_t i) {
                        return !valeurLue(t.lignes[i], premier, tampon).is_null();
                    }) - ix.begin());
                    de = size_t(std::partition_point(ix.begin(), ix.begin() + qsizetype(a), [&](size_t i) {
                        return !logiques[0].accepte(t.lignes[i]);
                    }) - ix.begin());
                }
                // A negative limit counts as zero. Without a limit, the length of the list is a
                // bound the page cannot pass.
                const size_t voulues = limite ? size_t(std::max<qint64>(0, *limite)) : ix.size();
                // The logic filter is tested again on each row of a page by key: a row equal in
                // the first column and empty in the second sorts after its equals, yet the filter
                // does not accept it.
                const auto retenue = [&](size_t k) {
                    return vue(k) && (!parCle || logiques[0].accepte(t.lignes[ix[k]]));
                };
                for (size_t k = de; k < a && liste.size() < voulues; ++k)
                    if (retenue(k))
                        liste.push_back(m.projeter(t, t.lignes[ix[k]], selection));
                // Done just when a count is asked for, since it runs the row rules over the whole
                // stretch while the page stops as soon as it is full. In a page by key the total
                // covers the rows after the key.
                qint64 total = 0;
                if (compter)
                    for (size_t k = de; k < a; ++k)
                        total += retenue(k) ? 1 : 0;
                return repondrePage(total);
            }
            // Pages by offset and other logic filters are cut from the list
            // of the rows the caller sees. Under row security those depend
            // on the caller and on the rows of other tables (the team), and
            // an access can end with the clock: that list is kept for the
            // caller while no row of the server changes, within the second.
            QString cle = requete;
            // Without a rule the list is the same for everybody and the query is key enough. With
            // one, the caller, the generation of the rows and the current second join the key, so
            // an outdated entry is simply not found again and goes when the store is emptied.
            if (t.def.securite)
                cle += QStringLiteral("\x1f%1\x1f%2\x1f%3")
                           .arg(uid)
                           .arg(generationLignes().load())
                           .arg(Horloge::epochMs() / 1000);
            const std::vector<size_t> *lignes = nullptr;
            const auto it = t.lectures.find(cle);
            if (it != t.lectures.end())
                lignes = &it->second;
            if (!lignes) {
                std::vector<size_t> calculees;
                for (size_t k = 0; k < ordonnees->indices.size(); ++k)
                    if (vue(k))
                        calculees.push_back(ordonnees->indices[k]);
                if (t.lectures.size() >= 16)
                    t.lectures.clear();
                lignes = &(t.lectures[cle] = std::move(calculees));
            }
            // Declared outside the block because lignes may point at it until the answer is built.
            // The loop reads the earlier list to its end before the pointer is moved.
            std::vector<size_t> retenues;
            if (!logiques.isEmpty()) {
                for (size_t i : *lignes)
                    if (correspond(t.lignes[i]))
                        retenues.push_back(i);
                lignes = &retenues;
            }
            // The end is cut to the list: 30 rows with offset 20 and limit 25 give min(30, 45) =
            // 30, so rows 20 to 29. An offset past the end leaves the loop without a turn and the
            // page empty, while the total is still given.
            const qint64 fin = limite ? std::min<qint64>(qint64(lignes->size()), debut + std::max<qint64>(0, *limite))
                                      : qint64(lignes->size());
            for (qint64 i = debut; i < fin; ++i)
                liste.push_back(m.projeter(t, t.lignes[(*lignes)[size_t(i)]], selection));
            return repondrePage(qint64(lignes->size()));
        }

        // From here on a write changes this copy, and the table receives it through remplacer when
        // everything has passed. A request is kept as a whole or not at all, however many rows it
        // carries.
        std::vector<Json> copie = t.lignes;
        std::vector<size_t> ecrites;
        Json renvoyees = Json::array();

        if (methode == "POST") {
            if (!corps.is_object() && !corps.is_array())
                echec(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
            const Json entrees = corps.is_array() ? corps : Json::array({corps});
            // The same number of keys, each of them found in the first object, means the same set
            // of keys. With a list of columns the objects may differ, because completer then picks
            // out the listed keys and fills in the defaults.
            if (!colonnes && entrees.size() > 1) {
                for (const Json &e : entrees) {
                    if (!e.is_object() || e.size() != entrees[0].size())
                        echec(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
                    for (auto it = e.begin(); it != e.end(); ++it)
                        if (!entrees[0].contains(it.key()))
                            echec(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
                }
            }
            const bool upsert = prefer.contains(QStringLiteral("resolution="));
            // An ignored row leaves the stored one untouched and is not added to ecrites, so it
            // does not appear in the rows sent back either.
            const bool ignorer = prefer.contains(QStringLiteral("resolution=ignore-duplicates"));
            const QStringList cible =
                surConflit.isEmpty() ? t.def.cle : surConflit.split(QLatin1Char(','), Qt::SkipEmptyParts);
            // The stored rows by the key a row is matched on: the upsert's
            // target, else the table's key (a row of another organisation
            // under it is refused, never merged, ignored or clashed with).
            const QStringList cleJugee = upsert ? cible : t.def.cle;
            QHash<QString, size_t> index;
            for (size_t i = 0; i < copie.size(); ++i) {
                // Rows with a null in the key are left out, since a null matches nothing: an entry
                // with such a key takes the path of an insertion.
                bool nul = false;
                const QString k = cleTexte(copie[i], cleJugee, &nul);
                if (!nul)
                    index.insert(k, i);
            }
            // The cells the request names, by the contract of the table,
            // before the table's defaults and keys are looked at; then a
            // write the contract gives to procedures only, whatever rows
            // it would meet.
            for (const Json &entree : entrees)
                exigerCellulesContrat(t.def.nom, entree);
            // The check of the verb depends on this property being set on the server, while the
            // check of the cells above runs in either case. An upsert that merges must be allowed
            // both to insert and to update, since it may do either.
            if (property(kSchemasAppli).toBool())
                exigerVerbeClient(t.def.nom, Acces::Inserer);
            if (upsert && !ignorer)
                if (property(kSchemasAppli).toBool())
                    exigerVerbeClient(t.def.nom, Acces::MettreAJour);
            for (const Json &entree : entrees) {
                Json ligne = m.completer(t, entree, colonnes ? &*colonnes : nullptr);
                bool nul = false;
                const QString k = cleTexte(ligne, cleJugee, &nul);
                // This applies to a plain insertion as well, and stands before the ignore branch,
                // which would otherwise pass over the clash in silence. A clash within the same
                // organisation goes on: it is merged or ignored by an upsert, or refused with 409
                // by verifier.
                if (!nul && index.contains(k)) {
                    const Json orgStockee = organisationDe(*this, t.def.nom, copie[index.value(k)]);
                    if (!orgStockee.is_null() && orgStockee != organisationDe(*this, t.def.nom, ligne))
                        echec(QStringLiteral("P0001"), messageIdentifiantPris());
                }
                if (upsert && !nul && index.contains(k)) {
                    if (ignorer)
                        continue;
                    const size_t i = index.value(k);
                    // The rule judges the stored row and then the merged one. The first stops a
                    // caller from changing a row out of reach, the second from giving a row
                    // content the caller would not be allowed to write.
                    if (!m.permis(t, copie[i], Acces::MettreAJour))
                        m.refusSecurite(t);
                    Json nouvelle = copie[i];
                    for (auto it = ligne.begin(); it != ligne.end(); ++it)
                        nouvelle[it.key()] = it.value();
                    if (!m.permis(t, nouvelle, Acces::MettreAJour))
                        m.refusSecurite(t);
                    m.controler(t, nouvelle, &copie[i]);
                    copie[i] = nouvelle;
                    ecrites.push_back(i);
                    continue;
                }
                if (!m.permis(t, ligne, Acces::Inserer))
                    m.refusSecurite(t);
                m.controler(t, ligne);
                // A row keyed by its id brings it, as sent (not the table's
                // default, kept for seeds and procedures): made once by the
                // client, a row sent again after a lost answer is the same.
                if (t.def.cle == QStringList{QStringLiteral("id")}) {
                    const Json id = entree.is_object() ? entree.value("id", Json()) : Json();
                    if (id.is_null() || (id.is_string() && id.get_ref<const std::string &>().empty()))
                        echec(QStringLiteral("P0001"),
                            QStringLiteral("Identifiant manquant : la ligne doit porter son identifiant."));
                }
                // Runs once the row has passed security, the gate and the test of its id, and
                // before it joins the copy. The copy already holds the rows accepted earlier in
                // this request, so the hook sees them too.
                if (t.def.avantInsertion)
                    t.def.avantInsertion(ligne, copie);
                copie.push_back(ligne);
                ecrites.push_back(copie.size() - 1);
                // A row added by this request can be met again by a later entry: in an upsert, two
                // entries with the same key give one row, the second merged into the first.
                if (!nul)
                    index.insert(k, copie.size() - 1);
            }
            // The constraints are checked once, after the last entry, so rows of one request can
            // refer to each other and duplicates among them are found as well.
            m.verifier(t, copie, ecrites);
        } else if (methode == "PATCH") {
            if (!corps.is_object())
                echec(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
            // Refused by the contract whatever rows the filter names.
            exigerCellulesContrat(t.def.nom, corps);
            if (property(kSchemasAppli).toBool())
                exigerVerbeClient(t.def.nom, Acces::MettreAJour);
            for (auto it = corps.begin(); it != corps.end(); ++it)
                if (!t.def.colonnes.isEmpty() && !t.def.colonnes.contains(qs(it.key())))
                    echec(QStringLiteral("PGRST204"),
                        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                            .arg(qs(it.key()), t.def.nom));
            // Filled side by side with ecrites: anciennes[n] is the former content of the row at
            // ecrites[n]. The comparison of keys below depends on the two staying in step.
            std::vector<Json> anciennes;
            for (size_t i = 0; i < copie.size(); ++i) {
                // The filter first: a rule may refuse a row with an error
                // (a closed period) and must judge only the rows asked for.
                if (!correspond(copie[i]) || !m.permis(t, copie[i], Acces::MettreAJour))
                    continue;
                Json nouvelle = copie[i];
                for (auto it = corps.begin(); it != corps.end(); ++it)
                    nouvelle[it.key()] = it.value();
                // A row the caller may not touch was skipped above without a word, but a permitted
                // row whose new content breaks the rule stops the whole request.
                if (!m.permis(t, nouvelle, Acces::MettreAJour))
                    m.refusSecurite(t);
                m.controler(t, nouvelle, &copie[i]);
                anciennes.push_back(copie[i]);
                copie[i] = nouvelle;
                ecrites.push_back(i);
            }
            m.verifier(t, copie, ecrites);
            // A changed key must not leave rows pointing at the old one.
            std::vector<Json> cles;
            // The rows whose key stayed the same are left out, since what points at them still
            // finds them. If "a" becomes "b" while another table still holds "a", the update is
            // refused with 23503.
            for (size_t n = 0; n < ecrites.size(); ++n)
                if (cleTexte(anciennes[n], t.def.cle) != cleTexte(copie[ecrites[n]], t.def.cle))
                    cles.push_back(anciennes[n]);
            m.verifierReferences(t, cles);
        } else if (methode == "DELETE") {
            if (property(kSchemasAppli).toBool())
                exigerVerbeClient(t.def.nom, Acces::Supprimer);
            std::vector<Json> gardees, retirees;
            // Parts the rows into those that stay and those that go. A row that matches but that
            // the caller may not delete stays where it is, with no error, and is missing from the
            // rows sent back.
            for (const Json &l : copie)
                (correspond(l) && m.permis(t, l, Acces::Supprimer) ? retirees : gardees).push_back(l);
            for (const Json &l : retirees)
                m.passerPorte(t, Ecriture{&l, nullptr, uid, false});
            m.verifierReferences(t, retirees);
            // The rows are projected while the table still holds them; after the replacement they
            // would exist only here. An unknown column in the select list also raises its error at
            // this point, before anything is deleted.
            for (const Json &l : retirees)
                renvoyees.push_back(m.projeter(t, l, selection));
            if (objet && representation && renvoyees.size() != 1)
                return repondreLignes(200, renvoyees);
            d->remplacer(t, std::move(gardees));
            if (!representation)
                return {204, {}, {}};
            return repondreLignes(200, renvoyees);
        } else {
            return reponseJson(405, Json{{"message", "Method not allowed"}});
        }

        // Done even when no rows are to be sent back, and before the replacement: an unknown
        // column or relation in the select list then refuses the write instead of failing after
        // it.
        for (size_t i : ecrites)
            renvoyees.push_back(m.projeter(t, copie[i], selection));
        // One row asked, another count given: nothing is kept.
        if (objet && representation && renvoyees.size() != 1)
            return repondreLignes(methode == "POST" ? 201 : 200, renvoyees);
        d->remplacer(t, std::move(copie));
        // Without a request for the rows the body stays empty: 201 for an insertion, 204 for an
        // update. An update that matched nothing ends here too and is not an error.
        if (!representation)
            return {methode == "POST" ? 201 : 204, {}, {}};
        return repondreLignes(methode == "POST" ? 201 : 200, renvoyees);
    } catch (const ErreurSql &e) {
        // Expected refusals keep their own code and status. Another standard exception is answered
        // as a 500 with its text as the message, so a fault in the handling reaches the test as an
        // answer.
        return reponseErreur(e);
    } catch (const std::exception &e) {
        return reponseErreur({QStringLiteral("XX000"), QString::fromUtf8(e.what()), {}, {}, 500});
    }
}
