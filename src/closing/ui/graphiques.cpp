/*
 * Draws a ring split into one coloured arc per segment, or a plain beige ring when there are no
 * values, with an optional text wrapped in its middle.
 */
#include "closing/ui/graphiques.h"

#include "platform/graphiques.h"
#include "base/theme.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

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
    // The 20 pixels taken off leave 10 on each side, enough for the 8 that half of the 16-wide pen
    // draws outside the circle: at 210 by 210 the circle is 190 across.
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
            // drawArc counts in sixteenths of a degree, hence the conversion by versQt just
            // before.
            p.drawArc(cercle, q.debut, q.balayage);
        }
    }
    if (!m_texte.isEmpty()) {
        p.setPen(theme::texte());
        p.setFont(ui::police(1.0, QFont::DemiBold));
        p.drawText(cercle.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, m_texte);
    }
}
