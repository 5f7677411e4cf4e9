#include "pages/nom_org.h"

#include "base/extrait.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace {
// A label that elides its text after a number of lines.
class LigneNom : public QLabel
{
public:
    LigneNom(const QString &texte, int lignes, QWidget *parent)
        : QLabel(parent), m_texte(extrait::pourListe(texte)), m_lignes(lignes)
    {
        // The name as it was typed, never read as markup; laid out bounded
        // (each resize measures it word by word), read whole in the tooltip.
        setTextFormat(Qt::PlainText);
        setToolTip(texte);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setWordWrap(lignes > 1);
        setText(m_texte);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        const QFontMetrics m(font());
        const int largeur = qMax(1, contentsRect().width());
        if (m_lignes <= 1) {
            setText(m.elidedText(m_texte, Qt::ElideRight, largeur));
            return;
        }
        // Fill the first lines word by word, elide the last one.
        QString reste = m_texte, resultat;
        for (int i = 0; i < m_lignes && !reste.isEmpty(); ++i) {
            if (i == m_lignes - 1 || m.horizontalAdvance(reste) <= largeur) {
                resultat += (i ? QStringLiteral("\n") : QString()) + m.elidedText(reste, Qt::ElideRight, largeur);
                break;
            }
            int coupe = reste.size();
            while (coupe > 0 && m.horizontalAdvance(reste.left(coupe)) > largeur)
                coupe = reste.lastIndexOf(QLatin1Char(' '), coupe - 1);
            if (coupe <= 0)
                coupe = 1;
            resultat += (i ? QStringLiteral("\n") : QString()) + reste.left(coupe);
            reste = reste.mid(coupe).trimmed();
        }
        if (text() != resultat)
            setText(resultat);
    }

private:
    QString m_texte;
    int m_lignes;
};
} // namespace

QLabel *ligneNomOrg(const Json &org, Qt::Alignment align, int maxLignes, const QFont &style, QWidget *parent)
{
    auto *l = new LigneNom(json::texte(org, "nom"), maxLignes, parent);
    l->setWordWrap(false);
    l->setAlignment(align);
    if (style != QFont())
        l->setFont(style);
    return l;
}
