#include "platform/lecteur_xlsx.h"

#include "base/erreurs.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace lecteur_xlsx {
namespace {

constexpr int kColonnesMax = 16384; // XFD
constexpr int kLignesMax = 1048576;

ErreurDecodage illisible(const QString &raison)
{
    return ErreurDecodage(QStringLiteral("Classeur illisible : ") + raison);
}

// The reader's own texts are English: its error becomes a French reason,
// with the line where it stopped.
QString erreurXml(const QXmlStreamReader &r)
{
    QString texte;
    switch (r.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError: texte = QStringLiteral("XML inachevé"); break;
    case QXmlStreamReader::NotWellFormedError: texte = QStringLiteral("XML mal formé"); break;
    default: texte = QStringLiteral("XML incorrect"); break;
    }
    return texte + QStringLiteral(", ligne %1").arg(r.lineNumber());
}

// A workbook writes a character that XML cannot hold (a carriage return,
// a control) as _xHHHH_, and an underscore that would start such a form as
// _x005F_. Decoded left to right, so that _x005F_x000D_ stays the text
// "_x000D_". A text without "_x" comes back as it is, sharing its data.
QString decoderEchappements(const QString &texte)
{
    if (!texte.contains(QLatin1String("_x"), Qt::CaseInsensitive))
        return texte;
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    QString r;
    r.reserve(texte.size());
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte[i] == QLatin1Char('_') && i + 6 < texte.size()
            && (texte[i + 1] == QLatin1Char('x') || texte[i + 1] == QLatin1Char('X')) && hex(texte[i + 2])
            && hex(texte[i + 3]) && hex(texte[i + 4]) && hex(texte[i + 5]) && texte[i + 6] == QLatin1Char('_')) {
            r += QChar(char16_t(QStringView(texte).mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
            continue;
        }
        r += texte[i];
    }
    return r;
}

// Streams one XML part through a reader as it is inflated, handing every
// token to `jeton`. A document type declaration is refused before anything
// it declares can be used; tokens after the end of the document are ignored.
void lireXml(ArchiveZip &zip, const QString &partie, const std::function<void(QXmlStreamReader &)> &jeton)
{
    QXmlStreamReader r;
    bool termine = false;
    auto avancer = [&](bool fin) {
        while (!termine) {
            const auto t = r.readNext();
            if (r.hasError()) {
                if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && !fin)
                    return;
                throw illisible(QStringLiteral("%1 (%2)").arg(erreurXml(r), partie));
            }
            if (t == QXmlStreamReader::DTD)
                throw illisible(QStringLiteral("déclaration de type de document refusée (%1)").arg(partie));
            if (t == QXmlStreamReader::EndDocument) {
                termine = true;
                return;
            }
            jeton(r);
        }
    };
    zip.lire(partie, [&](QByteArrayView morceau) {
        if (termine)
            return;
        r.addData(morceau.toByteArray());
        avancer(false);
    });
    avancer(true);
}

// The value of the attribute of that local name (any namespace when
// `avecEspace` is false, a non-empty one when true).
QString attribut(const QXmlStreamReader &r, QLatin1StringView nom, bool avecEspace = false)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        if (a.name() == nom && (!avecEspace || !a.namespaceUri().isEmpty()))
            return a.value().toString();
    return {};
}

QString dossierDe(const QString &partie)
{
    const qsizetype i = partie.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : partie.left(i + 1);
}

// A relationship target made a part name: absolute from the package root
// when it begins with "/", else relative to the folder of the source part.
QString resoudre(const QString &dossier, const QString &cible)
{
    QString c = QUrl::fromPercentEncoding(cible.toUtf8());
    c = c.startsWith(QLatin1Char('/')) ? c.mid(1) : dossier + c;
    QStringList morceaux;
    for (const QString &m : c.split(QLatin1Char('/'))) {
        if (m.isEmpty() || m == QLatin1String("."))
            continue;
        if (m == QLatin1String("..")) {
            if (!morceaux.isEmpty())
                morceaux.removeLast();
            continue;
        }
        morceaux << m;
    }
    return morceaux.join(QLatin1Char('/'));
}

struct Relation
{
    QString type, cible;
};

// Id -> relationship of a ".rels" part; external targets are left out.
std::map<QString, Relation> relations(ArchiveZip &zip, const QString &partie, const QString &dossierSource)
{
    std::map<QString, Relation> rels;
    lireXml(zip, partie, [&](QXmlStreamReader &r) {
        if (r.tokenType() != QXmlStreamReader::StartElement || r.name() != QLatin1String("Relationship"))
            return;
        if (attribut(r, QLatin1StringView("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            return;
        rels[attribut(r, QLatin1StringView("Id"))] = {
            attribut(r, QLatin1StringView("Type")), resoudre(dossierSource, attribut(r, QLatin1StringView("Target")))};
    });
    return rels;
}

bool typeFinitPar(const Relation &rel, QLatin1StringView fin)
{
    return rel.type.endsWith(QLatin1Char('/') + fin, Qt::CaseInsensitive);
}

// "B12" -> column 1, row 12 (both counted from 1 in the text). False when
// the text is not a reference inside the sheet's bounds.
bool lireReference(QStringView ref, int &colonne, int &ligne)
{
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && i < 3) {
        const QChar ch = ref[i].toUpper();
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || c > kColonnesMax)
        return false;
    const QStringView chiffres = ref.mid(i);
    if (chiffres.isEmpty() || chiffres.size() > 7)
        return false;
    int l = 0;
    for (QChar ch : chiffres) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        l = l * 10 + (ch.unicode() - '0');
    }
    if (l < 1 || l > kLignesMax)
        return false;
    colonne = c - 1;
    ligne = l;
    return true;
}

// A number cell: a whole number as its plain digits (phone numbers stored
// as numbers must not come out as 2.43810000001E+11), anything else as
// stored.
QString texteNombre(const QString &v)
{
    const QString brut = v.trimmed();
    bool ok = false;
    const double d = brut.toDouble(&ok);
    if (ok && std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return brut;
}

std::vector<QString> textesPartages(ArchiveZip &zip, const QString &partie, qint64 maximum)
{
    std::vector<QString> textes;
    int dansSi = 0, dansRph = 0, dansT = 0;
    QString courant;
    lireXml(zip, partie, [&](QXmlStreamReader &r) {
        const QStringView n = r.name();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (n == QLatin1String("si")) {
                ++dansSi;
                courant.clear();
            } else if (n == QLatin1String("rPh")) {
                ++dansRph;
            } else if (n == QLatin1String("t")) {
                ++dansT;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (n == QLatin1String("si") && dansSi > 0) {
                --dansSi;
                if (qint64(textes.size()) >= maximum)
                    throw illisible(QStringLiteral("trop de textes (%1)").arg(partie));
                textes.push_back(decoderEchappements(courant));
                courant.clear();
            } else if (n == QLatin1String("rPh") && dansRph > 0) {
                --dansRph;
            } else if (n == QLatin1String("t") && dansT > 0) {
                --dansT;
            }
            break;
        case QXmlStreamReader::Characters:
            // Phonetic guides (rPh) are reading aids, not part of the text.
            if (dansSi > 0 && dansT > 0 && dansRph == 0)
                courant += r.text();
            break;
        default: break;
        }
    });
    return textes;
}

// Reading state of the sheet: cells go into their row as they come, and
// are put in column order once the sheet is read.
class Feuille
{
public:
    Feuille(const std::vector<QString> &partages, const Limites &limites)
        : m_partages(partages), m_maximum(limites.cellules), m_texteMaximum(limites.texteTotal)
    {}

    void jeton(QXmlStreamReader &r)
    {
        const QStringView n = r.name();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (n == QLatin1String("sheetData")) {
                m_dansDonnees = true;
            } else if (!m_dansDonnees) {
                return;
            } else if (n == QLatin1String("row")) {
                const QString num = attribut(r, QLatin1StringView("r"));
                bool ok = false;
                const int l = num.toInt(&ok);
                if (!num.isEmpty() && (!ok || l < 1 || l > kLignesMax))
                    throw illisible(QStringLiteral("numéro de ligne incorrect (%1)").arg(num.left(20)));
                m_ligne = num.isEmpty() ? m_ligne + 1 : l;
                m_colonne = -1;
            } else if (n == QLatin1String("c")) {
                debutCellule(r);
            } else if (m_dansCellule && n == QLatin1String("v")) {
                m_dansV = true;
            } else if (m_dansCellule && n == QLatin1String("is")) {
                m_dansIs = true;
            } else if (m_dansIs && n == QLatin1String("rPh")) {
                ++m_dansRph;
            } else if (m_dansIs && n == QLatin1String("t")) {
                m_dansT = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (n == QLatin1String("sheetData")) {
                m_dansDonnees = false;
            } else if (!m_dansDonnees) {
                return;
            } else if (n == QLatin1String("c") && m_dansCellule) {
                finCellule();
            } else if (n == QLatin1String("v")) {
                m_dansV = false;
            } else if (n == QLatin1String("is")) {
                m_dansIs = false;
            } else if (n == QLatin1String("rPh") && m_dansRph > 0) {
                --m_dansRph;
            } else if (n == QLatin1String("t")) {
                m_dansT = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (m_dansV)
                m_valeur += r.text();
            else if (m_dansIs && m_dansT && m_dansRph == 0)
                m_enLigne += r.text();
            break;
        default: break;
        }
    }

    std::vector<Ligne> lignes()
    {
        std::vector<Ligne> resultat;
        resultat.reserve(m_lignes.size());
        for (auto &[numero, cellules] : m_lignes) {
            (void)numero;
            // By column; of a column written twice the last value counts.
            std::stable_sort(cellules.begin(), cellules.end(),
                [](const Cellule &a, const Cellule &b) { return a.colonne < b.colonne; });
            Ligne ligne;
            ligne.reserve(cellules.size());
            for (Cellule &c : cellules) {
                if (!ligne.empty() && ligne.back().colonne == c.colonne)
                    ligne.back() = std::move(c);
                else
                    ligne.push_back(std::move(c));
            }
            resultat.push_back(std::move(ligne));
        }
        m_lignes.clear();
        return resultat;
    }

private:
    void debutCellule(QXmlStreamReader &r)
    {
        m_dansCellule = true;
        m_valeur.clear();
        m_enLigne.clear();
        m_type = attribut(r, QLatin1StringView("t"));
        const QString ref = attribut(r, QLatin1StringView("r"));
        if (ref.isEmpty()) {
            // No reference: the cell after the previous one of the row.
            m_celluleLigne = std::max(m_ligne, 1);
            m_celluleColonne = m_colonne + 1;
            if (m_celluleColonne >= kColonnesMax)
                throw illisible(QStringLiteral("trop de colonnes"));
        } else if (!lireReference(ref, m_celluleColonne, m_celluleLigne)) {
            throw illisible(QStringLiteral("référence de cellule incorrecte (%1)").arg(ref.left(20)));
        }
        m_colonne = m_celluleColonne;
    }

    void finCellule()
    {
        m_dansCellule = m_dansV = m_dansIs = m_dansT = false;
        m_dansRph = 0;
        QString texte;
        if (m_type == QLatin1String("s")) {
            bool ok = false;
            const qint64 i = m_valeur.trimmed().toLongLong(&ok);
            if (ok && i >= 0 && i < qint64(m_partages.size()))
                texte = m_partages[size_t(i)];
        } else if (m_type == QLatin1String("inlineStr")) {
            texte = decoderEchappements(m_enLigne);
        } else if (m_type.isEmpty() || m_type == QLatin1String("n")) {
            texte = texteNombre(m_valeur);
        } else if (m_type == QLatin1String("e")) {
            // An error of a formula (#N/A of a failed lookup…) is no value.
        } else {
            texte = decoderEchappements(m_valeur); // "str" (formula result), "b", "d"
        }
        m_valeur.clear();
        m_enLigne.clear();
        if (texte.isEmpty())
            return;
        if (++m_nombre > m_maximum)
            throw illisible(QStringLiteral("trop de cellules"));
        m_texte += texte.size();
        if (m_texte > m_texteMaximum)
            throw illisible(QStringLiteral("trop de texte"));
        m_lignes[m_celluleLigne].push_back({m_celluleColonne, std::move(texte)});
    }

    const std::vector<QString> &m_partages;
    const qint64 m_maximum, m_texteMaximum;
    std::map<int, std::vector<Cellule>> m_lignes;
    qint64 m_nombre = 0, m_texte = 0;
    bool m_dansDonnees = false, m_dansCellule = false, m_dansV = false, m_dansIs = false, m_dansT = false;
    int m_dansRph = 0;
    int m_ligne = 0, m_colonne = -1;
    int m_celluleLigne = 1, m_celluleColonne = 0;
    QString m_type, m_valeur, m_enLigne;
};

} // namespace

std::vector<Ligne> premiereFeuille(const QByteArray &octets, const Limites &limites)
{
    ArchiveZip zip(octets, limites.archive);

    // The main part, named by the package relationships.
    QString classeur = QStringLiteral("xl/workbook.xml");
    if (zip.contient(QStringLiteral("_rels/.rels"))) {
        for (const auto &[id, rel] : relations(zip, QStringLiteral("_rels/.rels"), QString())) {
            (void)id;
            if (typeFinitPar(rel, QLatin1StringView("officeDocument"))) {
                classeur = rel.cible;
                break;
            }
        }
    }
    if (!zip.contient(classeur))
        throw illisible(QStringLiteral("ce n'est pas un classeur XLSX"));

    // The first sheet is the first in the workbook's order, whatever the
    // name of its part.
    QString idFeuille;
    bool trouvee = false;
    lireXml(zip, classeur, [&](QXmlStreamReader &r) {
        if (!trouvee && r.tokenType() == QXmlStreamReader::StartElement && r.name() == QLatin1String("sheet")) {
            trouvee = true;
            idFeuille = attribut(r, QLatin1StringView("id"), true);
        }
    });
    if (!trouvee)
        return {};

    const QString dossier = dossierDe(classeur);
    const QString partieRels =
        dossier + QStringLiteral("_rels/") + classeur.mid(dossier.size()) + QStringLiteral(".rels");
    if (!zip.contient(partieRels))
        throw illisible(QStringLiteral("relations du classeur absentes"));
    const auto rels = relations(zip, partieRels, dossier);
    const auto it = rels.find(idFeuille);
    if (idFeuille.isEmpty() || it == rels.end() || !zip.contient(it->second.cible))
        throw illisible(QStringLiteral("première feuille introuvable"));

    std::vector<QString> partages;
    for (const auto &[id, rel] : rels) {
        (void)id;
        if (typeFinitPar(rel, QLatin1StringView("sharedStrings")) && zip.contient(rel.cible)) {
            partages = textesPartages(zip, rel.cible, limites.textesPartages);
            break;
        }
    }

    Feuille feuille(partages, limites);
    lireXml(zip, it->second.cible, [&feuille](QXmlStreamReader &r) { feuille.jeton(r); });
    return feuille.lignes();
}

} // namespace lecteur_xlsx
