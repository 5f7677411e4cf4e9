// The workbook rendering of a document: one sheet "Fiche", text cells only.
#include "documents/recu.h"

#include "platform/classeur.h"

namespace {

constexpr quint32 kBordeaux = 0x7A1F2B;

class Ecrivain
{
public:
    explicit Ecrivain(Classeur &c) : m_classeur(c) {}

    // Writes one row and moves down. A cell is red when the row is, or when
    // it begins with "¤" or "§¤"; bold likewise with "§" or "¤§".
    void ecrire(const QStringList &cellules, bool gras = false, bool enRouge = false)
    {
        for (int col = 0; col < cellules.size(); ++col) {
            const QString &t = cellules[col];
            const bool r = enRouge || recu::_estRouge(t);
            const bool g = gras || recu::_estGras(t);
            const Classeur::Style style{.gras = g, .couleur = r ? kBordeaux : 0x000000};
            m_classeur.texte(m_ligne, col, recu::sansMarque(t), r || g ? &style : nullptr);
        }
        ++m_ligne;
    }
    void sauter() { ++m_ligne; }

private:
    Classeur &m_classeur;
    int m_ligne = 0;
};

} // namespace

QByteArray recu::construireExcel(const DocNuvra &doc)
{
    Classeur classeur(QStringLiteral("Fiche"));
    Ecrivain e(classeur);
    e.ecrire({doc.orgNom});
    e.ecrire({doc.titre}, true);
    if (!doc.sousTitre.isEmpty())
        e.ecrire({doc.sousTitre});
    e.sauter();
    for (const BlocDoc &b : doc.blocs) {
        if (b.titre) {
            e.sauter();
            e.ecrire({*b.titre}, true);
        }
        for (const LigneDoc &l : b.lignes)
            e.ecrire({l.libelle, l.valeur}, l.gras, l.enRouge);
        if (!b.entetes.isEmpty())
            e.ecrire(b.entetes, true);
        for (const QStringList &r : b.rangees)
            e.ecrire(r);
        for (const QString &n : b.notes)
            e.ecrire({n});
    }
    e.sauter();
    e.ecrire({ligneMarque()});
    classeur.largeur(0, 0, 34);
    classeur.largeur(1, 1, 30);
    classeur.largeur(2, 9, 18);
    return classeur.octets();
}
