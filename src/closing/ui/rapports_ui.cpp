#include "closing/ui/rapports_ui.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rapports {

namespace {

QLabel *texte(const QString &t, double points, QFont::Weight poids, const QColor &couleur, Qt::Alignment alignement,
    QWidget *parent)
{
    // Labels and values wrap in a narrow window (a value such as "ni gain
    // ni perte pour le moment" is wider than a phone-sized card); a value
    // stays on one line where there is room.
    auto *l = alignement & Qt::AlignRight ? new ui::TexteSouple(t, parent) : new QLabel(t, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(points / 14.0, poids));
    l->setAlignment(alignement | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::teinter(l, couleur);
    return l;
}

// One line per row: the label takes the free width, the value stays right.
QGridLayout *lignes(const QList<LigneDoc> &ls, bool resume, QWidget *parent)
{
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(16);
    grille->setVerticalSpacing(resume ? 6 : 4);
    grille->setColumnStretch(0, 1);
    for (const LigneDoc &l : ls) {
        const QColor couleur = l.enRouge ? theme::bord() : resume ? theme::em() : theme::texte();
        const QFont::Weight poidsValeur = resume || l.gras ? QFont::Bold : QFont::Medium;
        const int rangee = grille->rowCount();
        auto *libelle =
            texte(l.libelle, resume ? 15 : 13, resume ? QFont::Bold : QFont::Normal, couleur, Qt::AlignLeft, parent);
        libelle->setObjectName(resume ? QStringLiteral("resume") : QStringLiteral("detail"));
        grille->addWidget(libelle, rangee, 0);
        grille->addWidget(texte(l.valeur, resume ? 15 : 13, poidsValeur, couleur, Qt::AlignRight, parent), rangee, 1);
    }
    return grille;
}

} // namespace

QWidget *carteSituation(const SituationMembre &s, QWidget *parent)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("carteSituation"));
    carte->definirSurlignee(true);
    auto *col = new QVBoxLayout(carte);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    col->addWidget(
        texte(QStringLiteral("Situation du membre"), 13, QFont::Medium, theme::gris(), Qt::AlignLeft, carte));

    col->addLayout(lignes(s.resume, true, carte));

    auto *trait = new QFrame(carte);
    trait->setFrameShape(QFrame::NoFrame);
    trait->setFixedHeight(1);
    trait->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(theme::couleurBordure())));
    col->addWidget(trait);

    col->addLayout(lignes(s.details, false, carte));
    return carte;
}

} // namespace rapports
