#include "closing/ui/graphiques.h"

#include "closing/graphiques.h"
#include "base/theme.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A rounded track of fixed height, filled from the left to a fraction.
class Piste : public QWidget
{
public:
    Piste(double fraction, QColor couleur, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_couleur(couleur)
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
        if (m_fraction > 0) {
            p.setBrush(m_couleur);
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
        }
    }

private:
    double m_fraction;
    QColor m_couleur;
};

// The paired columns of all months, side by side, bottom-aligned.
class Colonnes : public QWidget
{
public:
    Colonnes(QStringList mois, QList<double> a, QList<double> b, QWidget *parent)
        : QWidget(parent), m_mois(std::move(mois)), m_hauteurs(graphiques::hauteursColonnes(a, b))
    {
        setFixedSize(int(m_mois.size()) * largeurGroupe, 112);
    }

protected:
    static constexpr int largeurGroupe = 5 + 9 + 2 + 9 + 5 + 8; // margins, columns and room for the label

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = ui::police(0.72);
        p.setFont(f);
        const int hauteurTexte = QFontMetrics(f).height();
        const int base = height() - hauteurTexte - 3;
        for (qsizetype i = 0; i < m_mois.size(); ++i) {
            const int x = int(i) * largeurGroupe + (largeurGroupe - 20) / 2;
            colonne(p, QRectF(x, base - m_hauteurs.a.value(i), 9, m_hauteurs.a.value(i)), theme::em());
            colonne(p, QRectF(x + 11, base - m_hauteurs.b.value(i), 9, m_hauteurs.b.value(i)), theme::dore());
            p.setPen(theme::gris());
            p.drawText(QRect(int(i) * largeurGroupe, base + 3, largeurGroupe, hauteurTexte), Qt::AlignHCenter,
                       graphiques::libelleMois(m_mois[i]));
        }
    }

private:
    static void colonne(QPainter &p, const QRectF &r, const QColor &c)
    {
        if (r.height() <= 0)
            return;
        // Top corners rounded (radius 3), bottom square.
        QPainterPath chemin;
        const double rayon = std::min(3.0, r.height());
        chemin.moveTo(r.bottomLeft());
        chemin.lineTo(r.left(), r.top() + rayon);
        chemin.quadTo(r.topLeft(), QPointF(r.left() + rayon, r.top()));
        chemin.lineTo(r.right() - rayon, r.top());
        chemin.quadTo(r.topRight(), QPointF(r.right(), r.top() + rayon));
        chemin.lineTo(r.bottomRight());
        chemin.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(chemin);
    }

    QStringList m_mois;
    graphiques::Hauteurs m_hauteurs;
};

// The text as it fits in two lines of that width, cut with an ellipsis.
QString deuxLignes(const QString &texte, const QFontMetrics &fm, int largeur)
{
    const auto lignes = [&](const QString &t) {
        return fm.boundingRect(QRect(0, 0, largeur, 100000), Qt::TextWordWrap, t).height() / std::max(fm.lineSpacing(), 1);
    };
    if (lignes(texte) <= 2)
        return texte;
    QString t = texte;
    while (!t.isEmpty() && lignes(t + u'…') > 2)
        t.chop(1);
    return t.trimmed() + u'…';
}

QWidget *carre(const QColor &c, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedSize(10, 10);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    return w;
}

} // namespace

BarresH::BarresH(QList<LigneBarre> lignes, std::function<QString(double)> format, QWidget *parent)
    : QWidget(parent), m_lignes(std::move(lignes))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QList<double> valeurs;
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
        libelle->setText(deuxLignes(l.libelle, QFontMetrics(libelle->font()), 118));
        libelle->setToolTip(l.libelle);
        ui::teinter(libelle, theme::texte());
        rang->addWidget(libelle);
        rang->addWidget(new Piste(fractions.value(i), l.couleur.value_or(theme::em()), this), 1);
        rang->addSpacing(8);
        auto *valeur = new QLabel(format ? format(l.valeur) : QString::number(l.valeur), this);
        valeur->setObjectName(QStringLiteral("valeurBarre"));
        valeur->setFixedWidth(92);
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valeur->setFont(ui::police(0.86, QFont::DemiBold));
        rang->addWidget(valeur);
        v->addLayout(rang);
    }
}

ColonnesMois::ColonnesMois(QStringList mois, QList<double> serieA, QList<double> serieB, QString legendeA,
                           QString legendeB, QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *defilement = new QScrollArea(this);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setFixedHeight(112 + 16);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(new Colonnes(std::move(mois), std::move(serieA), std::move(serieB), defilement));
    defilement->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    v->addWidget(defilement);
    auto *legende = new QHBoxLayout;
    legende->setSpacing(0);
    const auto texte = [this](const QString &t) {
        auto *l = new QLabel(t, this);
        l->setFont(ui::police(0.79));
        return l;
    };
    legende->addWidget(carre(theme::em(), this));
    legende->addWidget(texte(QStringLiteral(" ") + legendeA + QStringLiteral("   ")));
    legende->addWidget(carre(theme::dore(), this));
    legende->addWidget(texte(QStringLiteral(" ") + legendeB));
    legende->addStretch(1);
    v->addLayout(legende);
}

Anneau::Anneau(QList<double> valeurs, QWidget *parent) : QWidget(parent), m_valeurs(std::move(valeurs))
{
    setMinimumSize(120, 120);
}

void Anneau::definirTexte(const QString &texte)
{
    m_texte = texte;
    update();
}

void Anneau::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cote = std::min(width(), height()) - 20;
    if (cote <= 0)
        return;
    const QRectF cercle((width() - cote) / 2, (height() - cote) / 2, cote, cote);
    QPen trait;
    trait.setWidthF(16);
    trait.setCapStyle(Qt::FlatCap);
    if (m_valeurs.isEmpty()) {
        trait.setColor(theme::beige());
        p.setPen(trait);
        p.drawEllipse(cercle);
    } else {
        for (const graphiques::Arc &a : graphiques::arcsAnneau(m_valeurs)) {
            trait.setColor(a.couleur);
            p.setPen(trait);
            const graphiques::AngleQt q = graphiques::versQt(a);
            p.drawArc(cercle, q.debut, q.balayage);
        }
    }
    if (!m_texte.isEmpty()) {
        p.setPen(theme::texte());
        p.setFont(ui::police(1.0, QFont::DemiBold));
        p.drawText(cercle.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, m_texte);
    }
}
