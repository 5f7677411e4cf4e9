#include "organisations/import_membres.h"

#include "organisations/verification.h"
#include "platform/lecteur_xlsx.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace import_membres {
namespace {

using LigneCreuse = lecteur_xlsx::Ligne;

constexpr char16_t kBom = 0xFEFF;
// Stands for an escaped ";" inside a vCard value until its components are split.
constexpr char16_t kPointVirguleEchappe = 0xFDD0;

// The blanks of the patterns: every Unicode space separator, the ASCII
// controls TAB to CR, the line and paragraph separators and U+FEFF.
bool estBlanc(QChar c)
{
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// The same set inside a pattern's character class.
#define BLANCS                                                                                                         \
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

bool estChiffre(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Control characters other than the blanks (NUL included, which the
// database refuses in a text) are no part of a name, a phone or an e-mail.
bool estControle(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && !estBlanc(c)) || (u >= 0x7F && u <= 0x9F);
}

// Trimmed, each control character inside made a blank: a NUL or another
// control between two words (a damaged export) must not glue them into one.
// Every cell, value and line the readers keep passes here. A text that
// needs no change is given back as it is, sharing its data: a workbook's
// cells that use one long shared text must not become one copy each.
QString rogner(const QString &s)
{
    qsizetype debut = 0, fin = s.size();
    while (debut < fin && (estBlanc(s[debut]) || estControle(s[debut])))
        ++debut;
    while (fin > debut && (estBlanc(s[fin - 1]) || estControle(s[fin - 1])))
        --fin;
    const QStringView reste = QStringView(s).mid(debut, fin - debut);
    if (std::none_of(reste.begin(), reste.end(), estControle))
        return debut == 0 && fin == s.size() ? s : reste.toString();
    QString r = reste.toString();
    for (QChar &c : r)
        if (estControle(c))
            c = QLatin1Char(' ');
    return r;
}

// Every run of blanks becomes one space, and the text is trimmed.
QString unSeulBlanc(QStringView s)
{
    QString r;
    r.reserve(s.size());
    bool blanc = false;
    for (QChar c : s) {
        if (estBlanc(c)) {
            blanc = true;
            continue;
        }
        if (blanc && !r.isEmpty())
            r += QLatin1Char(' ');
        blanc = false;
        r += c;
    }
    return r;
}

bool contientLettre(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        if (QChar::isLetter(c))
            return true;
    }
    return false;
}

qsizetype nombreChiffres(QStringView s)
{
    return std::count_if(s.begin(), s.end(), estChiffre);
}

QString sansBom(const QString &texte)
{
    return texte.startsWith(QChar(kBom)) ? texte.mid(1) : texte;
}

// First match of X+@X+\.X+ (X = the characters `dansX` accepts, never
// "@"), as [debut, fin), or debut = -1. Written by hand: the same search
// by a backtracking pattern takes quadratic time on long runs.
std::pair<qsizetype, qsizetype> chercherEmail(QStringView s, bool (*dansX)(QChar))
{
    for (qsizetype a = s.indexOf(QLatin1Char('@')); a >= 0; a = s.indexOf(QLatin1Char('@'), a + 1)) {
        qsizetype debut = a;
        while (debut > 0 && dansX(s[debut - 1]))
            --debut;
        qsizetype fin = a + 1;
        while (fin < s.size() && dansX(s[fin]))
            ++fin;
        if (debut == a)
            continue;
        // A dot with at least one character on each side, after the "@".
        for (qsizetype k = a + 2; k <= fin - 2; ++k)
            if (s[k] == QLatin1Char('.'))
                return {debut, fin};
    }
    return {-1, -1};
}

bool dansEmailCase(QChar c)
{
    return c != QLatin1Char('@') && c != QLatin1Char(',') && c != QLatin1Char(';') && !estBlanc(c);
}

bool dansEmailLigne(QChar c)
{
    switch (c.unicode()) {
    case '@':
    case ',':
    case ';':
    case '<':
    case '>':
    case '(':
    case ')': return false;
    default: return !estBlanc(c);
    }
}

// The whole cell is one address: ^[^@\s,;]+@[^@\s,;]+\.[^@\s,;]+$
bool estEmail(QStringView s)
{
    const auto [debut, fin] = chercherEmail(s, dansEmailCase);
    return debut == 0 && fin == s.size();
}

// ^\+?[\d\s().\-/]+$
bool estFormeTelephone(QStringView s)
{
    qsizetype i = s.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!estChiffre(c) && !estBlanc(c) && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char('.')
            && c != QLatin1Char('-') && c != QLatin1Char('/'))
            return false;
    }
    return true;
}

// Lower-case, accents removed, every run of characters other than a-z and
// 0-9 made one space, trimmed.
QString cle(const QString &texte)
{
    const QString t = sansAccent(texte.toLower());
    QString r;
    r.reserve(t.size());
    bool autre = false;
    for (QChar c : t) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || estChiffre(c)) {
            if (autre && !r.isEmpty())
                r += QLatin1Char(' ');
            autre = false;
            r += c;
        } else {
            autre = true;
        }
    }
    return r;
}

// ---- rows to persons ----

const QString *cellule(const LigneCreuse &ligne, int colonne)
{
    const auto it = std::lower_bound(
        ligne.begin(), ligne.end(), colonne, [](const lecteur_xlsx::Cellule &c, int col) { return c.colonne < col; });
    return it != ligne.end() && it->colonne == colonne ? &it->texte : nullptr;
}

QString texteA(const LigneCreuse &ligne, int colonne)
{
    if (colonne < 0)
        return {};
    const QString *t = cellule(ligne, colonne);
    return t ? *t : QString();
}

// The first value among the columns: each cell up to its first ":::" (several
// values in one cell), trimmed; the first that is not empty.
QString premier(const LigneCreuse &ligne, const QList<int> &colonnes)
{
    for (int c : colonnes) {
        const QString t = texteA(ligne, c);
        const qsizetype fin = t.indexOf(QLatin1String(":::"));
        const QString v = rogner(fin < 0 ? t : t.left(fin));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

bool exclu(const QString &cle)
{
    for (const char *m : {"type", "label", "libelle", "phonetic", "phonetique"})
        if (cle.contains(QLatin1String(m)))
            return true;
    return false;
}

bool parmi(const QString &cle, std::initializer_list<const char *> mots)
{
    return std::any_of(mots.begin(), mots.end(), [&cle](const char *m) { return cle == QLatin1String(m); });
}

bool contientUn(const QString &cle, std::initializer_list<const char *> mots)
{
    return std::any_of(mots.begin(), mots.end(), [&cle](const char *m) { return cle.contains(QLatin1String(m)); });
}

// Cells are kept trimmed and only when not empty: the row readers never
// see a difference between an empty cell and a missing one.
LigneCreuse creuse(const QStringList &ligne)
{
    LigneCreuse r;
    for (int i = 0; i < ligne.size(); ++i) {
        QString t = rogner(ligne[i]);
        // A spreadsheet exports a failed lookup as the text "#N/A": no value.
        if (!t.isEmpty() && t != QLatin1String("#N/A"))
            r.push_back({i, std::move(t)});
    }
    return r;
}

QStringList textes(const LigneCreuse &ligne)
{
    QStringList r;
    r.reserve(qsizetype(ligne.size()));
    for (const auto &c : ligne)
        r << c.texte;
    return r;
}

// A name past the cap is kept by its beginning only, from its first visible
// character, then "…": still past the cap, it shows why the person cannot be
// added, and one line of a file without line breaks no longer goes through
// the review as fifteen million characters. An e-mail past any address's
// length is cut as well (it stays refused).
PersonneImport borner(PersonneImport p)
{
    constexpr qsizetype garde = 2 * verification::kNomMax + 2;
    if (p.nomComplet.size() > garde && verification::verifierNom(p.nomComplet) == verification::Nom::TropLong) {
        qsizetype debut = 0;
        while (debut < p.nomComplet.size() && verification::invisible(p.nomComplet[debut].unicode()))
            ++debut;
        p.nomComplet = p.nomComplet.mid(debut, garde) + QChar(0x2026);
    }
    if (p.email.size() > verification::kEmailMax + 1)
        p.email.truncate(verification::kEmailMax + 1);
    return p;
}

// Counts into *n when n is given.
void compter(int *n)
{
    if (n)
        ++*n;
}

// The columns a header row names.
struct Entete
{
    int nom = -1, prenom = -1, milieu = -1, famille = -1;
    // "Nom" beside a first-name column is the family name (a French list
    // "Nom;Prénom;…"), not the full name.
    bool nomSeul = false;
    QList<int> telephones, emails;

    bool trouve() const
    {
        return nom >= 0 || prenom >= 0 || famille >= 0 || !telephones.isEmpty() || !emails.isEmpty();
    }
};

Entete lireEntete(const LigneCreuse &ligne)
{
    Entete e;
    for (const auto &c : ligne) {
        const QString k = cle(c.texte);
        if (e.nom < 0
            && parmi(k,
                {"name", "nom", "noms", "nom complet", "display name", "full name", "nom et prenom", "nom et prenoms",
                    "membre"})) {
            e.nom = c.colonne;
            e.nomSeul = parmi(k, {"name", "nom", "noms"});
        }
        if (e.prenom < 0 && parmi(k, {"first name", "given name", "prenom", "prenoms"}))
            e.prenom = c.colonne;
        if (e.milieu < 0 && parmi(k, {"middle name", "additional name", "deuxieme prenom", "post nom", "postnom"}))
            e.milieu = c.colonne;
        if (e.famille < 0 && parmi(k, {"last name", "family name", "nom de famille", "surname"}))
            e.famille = c.colonne;
        if (!exclu(k) && (contientUn(k, {"phone", "telephone", "mobile", "portable"}) || parmi(k, {"tel", "numero"})))
            e.telephones << c.colonne;
        if (!exclu(k) && contientUn(k, {"e mail", "email", "courriel"}))
            e.emails << c.colonne;
    }
    if (e.nomSeul && e.prenom >= 0 && e.famille < 0) {
        e.famille = e.nom;
        e.nom = -1;
    }
    return e;
}

// How far down a header row is looked for.
constexpr size_t kLignesAvantEntete = 10;

// The position of the header row, or none. A list often begins with a title
// ("Liste des membres 2024", a merged cell) and a blank line above its
// header: the header is the first row that names columns among the first
// ones, when every row above it is such a title (one cell, or fewer cells
// than the header). Those rows are nobody.
std::optional<size_t> ligneEntete(const std::vector<LigneCreuse> &lignes, Entete &entete)
{
    for (size_t k = 0; k < std::min(lignes.size(), kLignesAvantEntete); ++k) {
        Entete e = lireEntete(lignes[k]);
        if (!e.trouve())
            continue;
        for (size_t i = 0; i < k; ++i)
            if (lignes[i].size() > 1 && lignes[i].size() >= lignes[k].size())
                return std::nullopt;
        entete = std::move(e);
        return k;
    }
    return std::nullopt;
}

QList<PersonneImport> tableau(const std::vector<LigneCreuse> &lignes, int *ecartees)
{
    QList<PersonneImport> personnes;
    if (lignes.empty())
        return personnes;

    Entete colonnes;
    const std::optional<size_t> ligneDEntete = ligneEntete(lignes, colonnes);
    const bool entete = ligneDEntete.has_value();
    const int nom = colonnes.nom, prenom = colonnes.prenom, milieu = colonnes.milieu, famille = colonnes.famille;
    const QList<int> &telephones = colonnes.telephones, &emails = colonnes.emails;

    for (size_t i = entete ? *ligneDEntete + 1 : 0; i < lignes.size(); ++i) {
        const LigneCreuse &l = lignes[i];
        PersonneImport p;
        if (entete) {
            QString n = texteA(l, nom);
            if (n.isEmpty()) {
                QStringList parties;
                for (int c : {prenom, milieu, famille})
                    if (const QString t = texteA(l, c); !t.isEmpty())
                        parties << t;
                n = parties.join(QLatin1Char(' '));
            }
            p.nomComplet = unSeulBlanc(n);
            p.telephone = nettoyerTel(premier(l, telephones));
            p.email = premier(l, emails);
        } else {
            p = devinerCases(textes(l));
        }
        if (acceptable(p))
            personnes << borner(std::move(p));
        else
            compter(ecartees);
    }
    return personnes;
}

// ---- vCard ----

QString valeurVcard(const QString &brut)
{
    QString v = brut;
    v.replace(QLatin1String("\\,"), QLatin1String(","));
    v.replace(QLatin1String("\\;"), QString(QChar(kPointVirguleEchappe)));
    v.replace(QLatin1String("\\n"), QLatin1String(" "));
    return rogner(v);
}

QString pointsVirgules(QString v)
{
    return v.replace(QChar(kPointVirguleEchappe), QLatin1Char(';'));
}

std::optional<QStringConverter::Encoding> utf16SansBom(const QByteArray &octets)
{
    // Text in UTF-16 without a byte-order mark: in its first characters
    // (mostly Latin letters, digits and punctuation) one byte of each pair
    // is NUL, and the other never is.
    const qsizetype paires = std::min<qsizetype>(octets.size(), 64) / 2;
    if (paires < 2)
        return std::nullopt;
    qsizetype nulsPairs = 0, nulsImpairs = 0;
    for (qsizetype i = 0; i < paires; ++i) {
        nulsPairs += octets[2 * i] == '\0';
        nulsImpairs += octets[2 * i + 1] == '\0';
    }
    if (nulsPairs == 0 && nulsImpairs * 2 > paires)
        return QStringConverter::Utf16LE;
    if (nulsImpairs == 0 && nulsPairs * 2 > paires)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString depuisWindows1252(const QByteArray &octets)
{
    // Windows-1252 is Latin-1 but for 0x80-0x9F, where it has letters and
    // signs ("’", "Œ", "€"…) instead of invisible controls; its five unused
    // bytes stay as Latin-1 gives them.
    static constexpr char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString texte = QString::fromLatin1(octets);
    for (QChar &c : texte)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            c = QChar(k80[c.unicode() - 0x80]);
    return texte;
}

} // namespace

QString PersonneImport::texte() const
{
    return nomComplet + QLatin1Char('|') + telephone + QLatin1Char('|') + email;
}

bool acceptable(const PersonneImport &p)
{
    const QString n = rogner(p.nomComplet);
    return n.size() >= 2 && contientLettre(n) && verification::verifierNom(n) != verification::Nom::Vide;
}

bool estTexte(const QString &texte)
{
    // What a text never holds: controls other than the blanks (NUL first of
    // all), the replacement character of an invalid sequence, a lone
    // surrogate, private-use and unassigned characters. Random bytes or a
    // program give one in eight or more; a few in a real list are damage,
    // read as blanks.
    qsizetype caracteres = 0, etrangers = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar q = texte[i];
        char32_t c = q.unicode();
        ++caracteres;
        if (q.isSurrogate()) {
            if (q.isHighSurrogate() && i + 1 < texte.size() && texte[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(q, texte[i + 1]);
                ++i;
            } else {
                ++etrangers;
                continue;
            }
        }
        if (c == 0xFFFD || (c < 0x80 ? estControle(q) : c <= 0x9F))
            ++etrangers;
        else if (c >= 0x80) {
            const QChar::Category g = QChar::category(c);
            if (g == QChar::Other_NotAssigned || g == QChar::Other_PrivateUse)
                ++etrangers;
        }
    }
    return etrangers <= kEtrangersTolere || etrangers * 100 <= caracteres;
}

QString decoderTexte(const QByteArray &octets)
{
    if (octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF")) {
        QStringDecoder d(octets.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            QStringConverter::Flag::Stateless);
        return QChar(kBom) + d(octets.mid(2));
    }
    if (const auto utf16 = utf16SansBom(octets)) {
        QStringDecoder d(*utf16, QStringConverter::Flag::Stateless);
        return d(octets);
    }
    QStringDecoder utf8(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString texte = utf8(octets);
    if (utf8.hasError())
        return depuisWindows1252(octets);
    return texte;
}

QList<PersonneImport> lireFichierTexte(const QString &nomFichier, const QString &texte, int *ecartees)
{
    const QString nom = nomFichier.toLower();
    // A table or list that merely mentions BEGIN:VCARD in a cell is no vCard.
    const QString debut = rogner(texte.left(64));
    if (nom.endsWith(QLatin1String(".vcf")) || nom.endsWith(QLatin1String(".vcard"))
        || debut.startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive))
        return lireVcard(texte, ecartees);
    // A TAB on the first line is the shape of a spreadsheet's "text (tab
    // delimited)" and "Unicode text" exports: read line by line, its header
    // would become a person and each record one garbled name.
    const QStringView premiere = QStringView(texte).left(texte.indexOf(QLatin1Char('\n')));
    if (nom.endsWith(QLatin1String(".csv")) || nom.endsWith(QLatin1String(".tsv"))
        || premiere.contains(QLatin1Char('\t')))
        return lireTableau(lireCsvBrut(texte), ecartees);
    int ecarteesListe = 0;
    QList<PersonneImport> liste = lireListe(texte, &ecarteesListe);
    if (!liste.isEmpty()) {
        if (ecartees)
            *ecartees += ecarteesListe;
        return liste;
    }
    return lireTableau(lireCsvBrut(texte), ecartees);
}

QList<QStringList> lireCsvBrut(const QString &brut)
{
    QString texte = brut;
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    texte = sansBom(texte);

    const QStringView premiere = QStringView(texte).left(texte.indexOf(QLatin1Char('\n')));
    QChar sep = QLatin1Char(',');
    qsizetype i = 0;
    if (premiere.size() == 5 && premiere.startsWith(QLatin1String("sep="), Qt::CaseInsensitive)) {
        // A spreadsheet's first line "sep=;" names the separator; it is no row.
        sep = premiere[4];
        i = premiere.size() + 1;
    } else {
        // Guessed on the first line that holds one: a title line above the
        // header holds none, and would make every row one cell.
        const QList<QChar> candidats = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
        QStringView ligne = premiere;
        for (qsizetype debut = 0, k = 0; k < 10 && debut < texte.size(); ++k) {
            qsizetype fin = texte.indexOf(QLatin1Char('\n'), debut);
            if (fin < 0)
                fin = texte.size();
            const QStringView l = QStringView(texte).mid(debut, fin - debut);
            if (std::any_of(candidats.begin(), candidats.end(), [l](QChar c) { return l.contains(c); })) {
                ligne = l;
                break;
            }
            debut = fin + 1;
        }
        qsizetype meilleur = -1;
        for (QChar s : candidats) {
            const qsizetype n = ligne.count(s);
            if (n > meilleur) {
                meilleur = n;
                sep = s;
            }
        }
    }

    QList<QStringList> lignes;
    QStringList ligne;
    QString cell;
    bool guillemets = false;
    // A quote opens a quoted cell only at the start of the cell, as common
    // readers have it: inside an unquoted cell it is an ordinary character.
    bool debutCellule = true;
    auto finLigne = [&]() {
        ligne << cell;
        cell.clear();
        if (std::any_of(ligne.cbegin(), ligne.cend(), [](const QString &c) { return !rogner(c).isEmpty(); }))
            lignes << ligne;
        ligne.clear();
    };
    const QChar q = QLatin1Char('"');
    for (; i < texte.size(); ++i) {
        const QChar c = texte[i];
        const bool debut = std::exchange(debutCellule, false);
        if (guillemets) {
            if (c == q) {
                if (i + 1 < texte.size() && texte[i + 1] == q) {
                    cell += q;
                    ++i;
                } else {
                    guillemets = false;
                }
            } else {
                cell += c;
            }
        } else if (c == q && debut) {
            guillemets = true;
        } else if (c == sep) {
            ligne << cell;
            cell.clear();
            debutCellule = true;
        } else if (c == QLatin1Char('\n')) {
            finLigne();
            debutCellule = true;
        } else {
            cell += c;
        }
    }
    finLigne();
    return lignes;
}

QList<PersonneImport> lireTableau(const QList<QStringList> &lignes, int *ecartees)
{
    std::vector<LigneCreuse> creuses;
    creuses.reserve(size_t(lignes.size()));
    for (const QStringList &l : lignes)
        creuses.push_back(creuse(l));
    return tableau(creuses, ecartees);
}

QList<PersonneImport> lireClasseur(const QByteArray &octets, int *ecartees)
{
    std::vector<LigneCreuse> lignes = lecteur_xlsx::premiereFeuille(octets);
    std::vector<LigneCreuse> gardees;
    gardees.reserve(lignes.size());
    for (LigneCreuse &l : lignes) {
        LigneCreuse g;
        for (auto &c : l)
            if (QString t = rogner(c.texte); !t.isEmpty())
                g.push_back({c.colonne, std::move(t)});
        if (!g.empty())
            gardees.push_back(std::move(g));
    }
    lignes.clear();
    return tableau(gardees, ecartees);
}

PersonneImport devinerCases(const QStringList &ligne)
{
    static const QRegularExpression lettreLatine(QStringLiteral("[A-Za-z\\x{C0}-\\x{FF}]"));
    PersonneImport p;
    QStringList parties;
    for (const QString &brute : ligne) {
        const QString c = rogner(brute);
        if (c.isEmpty())
            continue;
        const bool email = estEmail(c);
        if (p.email.isEmpty() && email) {
            p.email = c;
            continue;
        }
        if (p.telephone.isEmpty() && estFormeTelephone(c) && nombreChiffres(c) >= 6) {
            p.telephone = nettoyerTel(c);
            continue;
        }
        if (!email && c.contains(lettreLatine))
            parties << c;
    }
    p.nomComplet = unSeulBlanc(parties.join(QLatin1Char(' ')));
    return p;
}

QList<PersonneImport> lireVcard(const QString &brut, int *ecartees)
{
    QString texte = brut;
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A leading byte-order mark would stick to the first BEGIN and lose the
    // first contact.
    texte = sansBom(texte);

    // Unfolding. Whether a logical line speaks of quoted-printable is kept
    // as it grows, so that a long run of soft line breaks stays linear.
    static const QString kQP = QStringLiteral("QUOTED-PRINTABLE");
    QStringList logiques;
    bool qp = false;
    for (QStringView physique : QStringView(texte).split(QLatin1Char('\n'))) {
        const bool suite = !physique.isEmpty() && (physique[0] == QLatin1Char(' ') || physique[0] == QLatin1Char('\t'));
        QStringView ajout;
        if (suite && !logiques.isEmpty()) {
            ajout = physique.mid(1);
        } else if (qp && logiques.last().endsWith(QLatin1Char('='))) {
            logiques.last().chop(1);
            ajout = physique;
        } else {
            logiques << physique.toString();
            qp = logiques.last().toUpper().contains(kQP);
            continue;
        }
        QString &l = logiques.last();
        const qsizetype avant = l.size();
        l += ajout;
        if (!qp)
            qp = l.mid(std::max<qsizetype>(0, avant - kQP.size())).toUpper().contains(kQP);
    }

    QList<PersonneImport> personnes;
    bool ouverte = false;
    PersonneImport p;
    QString nomStructure;
    for (const QString &ligne : std::as_const(logiques)) {
        const qsizetype dp = ligne.indexOf(QLatin1Char(':'));
        if (dp < 0)
            continue;
        const QString nomPartie = ligne.left(dp).toUpper();
        QString propriete = nomPartie.left(nomPartie.indexOf(QLatin1Char(';')));
        propriete = propriete.mid(propriete.lastIndexOf(QLatin1Char('.')) + 1);
        QString brute = ligne.mid(dp + 1);
        if (nomPartie.contains(kQP))
            brute = decoderQP(brute);
        const QString valeur = valeurVcard(brute);

        if (propriete == QLatin1String("BEGIN") && valeur.toUpper() == QLatin1String("VCARD")) {
            ouverte = true; // an open card without END is dropped
            p = PersonneImport{};
            nomStructure.clear();
            continue;
        }
        if (!ouverte)
            continue;
        if (propriete == QLatin1String("FN")) {
            p.nomComplet = pointsVirgules(valeur);
        } else if (propriete == QLatin1String("N")) {
            const QStringList c = valeur.split(QLatin1Char(';'));
            QStringList parties;
            for (int i : {1, 2, 0})
                if (i < c.size())
                    if (const QString t = rogner(pointsVirgules(c[i])); !t.isEmpty())
                        parties << t;
            nomStructure = parties.join(QLatin1Char(' '));
        } else if (propriete == QLatin1String("TEL")) {
            // A "tel:" URI ends its number at its first parameter
            // (";ext=102"), whose digits are not part of the number.
            if (p.telephone.isEmpty())
                p.telephone = nettoyerTel(valeur.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)
                        ? valeur.left(valeur.indexOf(QLatin1Char(';')))
                        : valeur);
        } else if (propriete == QLatin1String("EMAIL")) {
            if (p.email.isEmpty())
                p.email = pointsVirgules(valeur);
        } else if (propriete == QLatin1String("END")) {
            if (rogner(p.nomComplet).isEmpty())
                p.nomComplet = nomStructure;
            p.nomComplet = unSeulBlanc(p.nomComplet);
            if (acceptable(p))
                personnes << borner(std::move(p));
            else
                compter(ecartees);
            ouverte = false;
        }
    }
    return personnes;
}

QString decoderQP(const QString &texte)
{
    // Escaped bytes are decoded run by run: UTF-8 when they are valid UTF-8,
    // else Latin-1 (older phones write "Jos=E9"); the characters written as
    // they are stay as they are.
    QString r;
    QByteArray octets;
    auto vider = [&]() {
        if (octets.isEmpty())
            return;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString t = utf8(octets);
        r += utf8.hasError() ? depuisWindows1252(octets) : t;
        octets.clear();
    };
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte[i] == QLatin1Char('=') && i + 2 < texte.size() && hex(texte[i + 1]) && hex(texte[i + 2])) {
            octets.append(char(QStringView(texte).mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
            continue;
        }
        vider();
        r += texte[i];
    }
    vider();
    return r;
}

QList<PersonneImport> lireListe(const QString &brut, int *ecartees)
{
    static const QRegularExpression marque(QStringLiteral("^[" BLANCS "]*(?:[-•*]|[0-9]{1,3}[.)\\-])[" BLANCS "]+"));
    static const QRegularExpression telephone(QStringLiteral("\\+?[0-9][0-9" BLANCS "().\\-/]{4,}[0-9]"));
    static const QRegularExpression signes(QStringLiteral("[,;:\\t|<>\"]+"));
    static const QRegularExpression tiret(QStringLiteral("(?<=[" BLANCS "])[-\\x{2013}](?=[" BLANCS "])"));

    QString texte = sansBom(brut);
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<PersonneImport> personnes;
    for (const QString &brute : texte.split(QLatin1Char('\n'))) {
        QString ligne = brute;
        ligne.remove(marque);
        ligne = rogner(ligne);
        if (ligne.isEmpty())
            continue;
        PersonneImport p;
        if (const auto [debut, fin] = chercherEmail(ligne, dansEmailLigne); debut >= 0) {
            p.email = ligne.mid(debut, fin - debut);
            ligne.replace(debut, fin - debut, QLatin1String(" "));
        }
        for (auto it = telephone.globalMatch(ligne); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (nombreChiffres(m.capturedView()) >= 6) {
                p.telephone = nettoyerTel(m.captured());
                ligne.replace(m.capturedStart(), m.capturedLength(), QLatin1String(" "));
                break;
            }
        }
        ligne.replace(signes, QStringLiteral(" "));
        ligne.replace(tiret, QStringLiteral(" "));
        ligne = unSeulBlanc(ligne);
        auto bord = [](QChar c) {
            return c == QLatin1Char('-') || c == QChar(0x2013) || c == QLatin1Char('.') || estBlanc(c);
        };
        qsizetype debut = 0, fin = ligne.size();
        while (debut < fin && bord(ligne[debut]))
            ++debut;
        while (fin > debut && bord(ligne[fin - 1]))
            --fin;
        p.nomComplet = ligne.mid(debut, fin - debut);
        if (acceptable(p))
            personnes << borner(std::move(p));
        else
            compter(ecartees);
    }
    return personnes;
}

QString nettoyerTel(const QString &texte)
{
    QString t = rogner(texte);
    if (t.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        t.remove(0, 4);
    // The number stops where an extension begins ("poste 12", "ext. 3",
    // "x12", "#12", ";ext=12"): its digits would otherwise be glued onto it
    // and make another, wrong number.
    bool chiffreVu = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (estChiffre(t[i])) {
            chiffreVu = true;
            continue;
        }
        if (!chiffreVu)
            continue;
        const QStringView suite = QStringView(t).mid(i);
        if (t[i] == QLatin1Char(';') || t[i] == QLatin1Char('#')
            || suite.startsWith(QLatin1String("poste"), Qt::CaseInsensitive)
            || suite.startsWith(QLatin1String("ext"), Qt::CaseInsensitive)
            || suite.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
            t.truncate(i);
            break;
        }
    }
    QString r;
    for (QChar c : std::as_const(t))
        if (estChiffre(c) || c == QLatin1Char('+'))
            r += c;
    if (r.startsWith(QLatin1String("00")))
        r.replace(0, 2, QLatin1String("+"));
    QString propre;
    for (qsizetype i = 0; i < r.size(); ++i)
        if (r[i] != QLatin1Char('+') || i == 0)
            propre += r[i];
    return propre;
}

QString sansAccent(const QString &texte)
{
    static const QString de = QStringLiteral("àâäáãåçéèêëíìîïñóòôöõúùûüýÿÀÂÄÁÃÅÇÉÈÊËÍÌÎÏÑÓÒÔÖÕÚÙÛÜÝ");
    static const QString vers = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyAAAAAACEEEEIIIINOOOOOUUUUY");
    QString r = texte;
    for (QChar &c : r) {
        if (c.unicode() < 0xC0 || c.unicode() > 0xFF)
            continue;
        if (const qsizetype i = de.indexOf(c); i >= 0)
            c = vers[i];
    }
    return r;
}

QString cleNom(const QString &texte)
{
    return cle(texte);
}

QString cleTelephone(const QString &telephone)
{
    QString chiffres;
    for (QChar c : telephone)
        if (estChiffre(c))
            chiffres += c;
    return chiffres.size() > 9 ? chiffres.right(9) : chiffres;
}

QString cleEmail(const QString &email)
{
    return rogner(email).toLower();
}

QList<std::optional<QString>> doublons(const QList<PersonneImport> &personnes, const Json &membres)
{
    auto telCompte = [](const QString &k) { return k.size() >= 6; };
    // A name written only in letters outside a-z has an empty key: it never
    // makes a duplicate, or a whole list in such a script could not be added.
    auto nomCompte = [](const QString &k) { return !k.isEmpty(); };

    QSet<QString> telMembres, emailMembres, nomMembres;
    if (membres.is_array()) {
        for (const Json &m : membres) {
            auto valeur = [&m](std::string_view k) { return json::valeurTexte(m, k); };
            if (const QString k = cleTelephone(valeur("telephone")); telCompte(k))
                telMembres.insert(k);
            if (const QString k = cleEmail(valeur("email")); !k.isEmpty())
                emailMembres.insert(k);
            if (const QString k = cleNom(valeur("nom_complet")); nomCompte(k))
                nomMembres.insert(k);
        }
    }

    QSet<QString> telVus, emailVus, nomVus;
    QList<std::optional<QString>> raisons;
    raisons.reserve(personnes.size());
    for (const PersonneImport &p : personnes) {
        const QString tel = cleTelephone(p.telephone), email = cleEmail(p.email), nom = cleNom(p.nomComplet);
        if (telCompte(tel) && telMembres.contains(tel)) {
            raisons << QStringLiteral("Déjà membre (même téléphone)");
            continue;
        }
        if (!email.isEmpty() && emailMembres.contains(email)) {
            raisons << QStringLiteral("Déjà membre (même e-mail)");
            continue;
        }
        if (nomCompte(nom) && nomMembres.contains(nom)) {
            raisons << QStringLiteral("Déjà membre (même nom)");
            continue;
        }
        bool vu = false;
        auto voir = [&vu](QSet<QString> &vus, const QString &k) {
            if (vus.contains(k))
                vu = true;
            else
                vus.insert(k);
        };
        if (telCompte(tel))
            voir(telVus, tel);
        if (!email.isEmpty())
            voir(emailVus, email);
        if (nomCompte(nom))
            voir(nomVus, nom);
        raisons << (vu ? std::optional<QString>(QStringLiteral("En double dans la liste")) : std::nullopt);
    }
    return raisons;
}

} // namespace import_membres
