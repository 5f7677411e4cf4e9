/*
 * Lays out one row per value: a label cut to two lines, a painted track, and the formatted value.
 * The constructor does all the work, computing the fractions for the whole list before creating
 * any row. Later changes to the values have no path into the widgets, so new data needs a new
 * BarresH.
 */
#include "platform/ui/barres_h.h"

#include "base/theme.h"
#include "platform/graphiques.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A rounded track of fixed height, filled from the left to a fraction.
class PisteBarre : public QWidget
{
public:
    PisteBarre(double fraction, QColor couleur, QWidget *parent)
        : QWidget(parent), m_fraction(fraction), m_couleur(couleur)
    {
        setFixedHeight(14);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::couleurDoux());
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // Zero or a negative fraction leaves the bare track; 0.25 on a 200-pixel track fills 50
        // pixels.
        if (m_fraction > 0) {
            p.setBrush(m_couleur);
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
        }
    }

private:
    double m_fraction;
    QColor m_couleur;
};

// The text as it fits in two lines of that width, cut with an ellipsis.
QString deuxLignesBarre(const QString &texte, const QFontMetrics &fm, int largeur)
{
    const auto lignes = [&](const QString &t) {
        // The quotient is rounded down, and the floor of 1 prevents a division by zero.
        return fm.boundingRect(QRect(0, 0, largeur, 100000), Qt::TextWordWrap, t).height()
            / std::max(fm.lineSpacing(), 1);
    };
    if (lignes(texte) <= 2)
        return texte;
    QString t = texte;
    // Each trial includes the ellipsis, so the text returned has been measured with it. If nothing
    // fits, the ellipsis alone remains.
    while (!t.isEmpty() && lignes(t + u'…') > 2)
        t.chop(1);
    return t.trimmed() + u'…';
}

} // namespace

BarresH::BarresH(QList<LigneBarre> lignes, std::function<QString(double)> format, QWidget *parent)
    : QWidget(parent), m_lignes(std::move(lignes))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QList<double> valeurs;
    // Reads the member, since the parameter was moved from in the initializer list.
    for (const LigneBarre &l : m_lignes)
        valeurs.append(l.valeur);
    const QList<double> fractions = graphiques::fractionsBarres(valeurs);
    for (qsizetype i = 0; i < m_lignes.size(); ++i) {
        const LigneBarre &l = m_lignes[i];
        auto *rang = new QHBoxLayout;
        rang->setContentsMargins(0, 3, 0, 3);
        rang->setSpacing(0);
        auto *libelle = new QLabel(this);
        libelle->setObjectName(QStringLiteral("libelleBarre"));
        libelle->setFixedWidth(118);
        libelle->setWordWrap(true);
        libelle->setFont(ui::police(0.86));
        // Measured after setFont and at the label's fixed width, so the cut matches what is drawn;
        // the tooltip keeps the full text.
        libelle->setText(deuxLignesBarre(l.libelle, QFontMetrics(libelle->font()), 118));
        libelle->setToolTip(l.libelle);
        ui::teinter(libelle, theme::texte());
        rang->addWidget(libelle);
        // The track alone stretches. The fixed parts take 118 + 8 + 92 = 218 pixels, so a
        // 400-pixel widget gives every track 182 and bar lengths compare across rows. value(i)
        // yields 0 if a fraction is absent.
        rang->addWidget(new PisteBarre(fractions.value(i), l.couleur.value_or(theme::em()), this), 1);
        rang->addSpacing(8);
        // An empty format is allowed and falls back to Qt's plain number text.
        auto *valeur = new QLabel(format ? format(l.valeur) : QString::number(l.valeur), this);
        valeur->setObjectName(QStringLiteral("valeurBarre"));
        valeur->setFixedWidth(92);
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valeur->setFont(ui::police(0.86, QFont::DemiBold));
        rang->addWidget(valeur);
        v->addLayout(rang);
    }
}
