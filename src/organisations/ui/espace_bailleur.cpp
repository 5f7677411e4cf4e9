/*
 * Builds a fixed card in its constructor: a title, a sentence naming the organisation, and three
 * buttons leading to the donor's pages. The card opens nothing itself; a click emits ouvrirPage
 * with the page's name and title, and whoever is connected does the navigation. The organisation
 * is read once for the sentence and not kept, so a renamed group needs a new card.
 */
#include "organisations/ui/espace_bailleur.h"

#include "base/extrait.h"
#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// A missing or empty name is replaced before the sentence is built, which then reads "Vous suivez
// ce groupe : chiffres clés...". Being static, it can give the text without a card.
QString EspaceBailleurCarte::texte(const Json &org)
{
    QString nom = extrait::pourListe(json::texte(org, "nom"));
    if (nom.isEmpty())
        nom = QStringLiteral("ce groupe");
    return QStringLiteral("Vous suivez ") + nom
        + QStringLiteral(" : chiffres clés, argent de votre financement, remboursements et rapports, sans données "
                         "personnelles des membres. Les chiffres sont calculés par le serveur NUVRA.");
}

EspaceBailleurCarte::EspaceBailleurCarte(const Json &org, QWidget *parent) : QFrame(parent)
{
    // The style sheet below selects by this name. A QLabel is a QFrame too, so a plain QFrame
    // selector would also draw the border and background around the labels inside the card.
    setObjectName(QStringLiteral("espaceBailleur"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("QFrame#espaceBailleur { background-color: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(theme::couleurIvoire().name(), theme::couleurBordure().name()));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 14, 16, 14);
    l->setSpacing(10);
    auto *tete = new QHBoxLayout();
    auto *icone = new QLabel(this);
    // The action colour made readable on the card's ivory (lighter on a
    // dark palette).
    const QColor em = theme::encreSurFond(theme::em(), theme::couleurIvoire());
    icone->setPixmap(ui::imageIcone(QStringLiteral("handshake"), em, 24));
    auto *titre = new QLabel(QStringLiteral("Votre espace de bailleur"), this);
    titre->setFont(ui::police(1.2, QFont::Bold));
    ui::teinter(titre, em);
    tete->addWidget(icone);
    tete->addWidget(titre, 1);
    l->addLayout(tete);
    auto *t = new QLabel(texte(org), this);
    t->setObjectName(QStringLiteral("texteBailleur"));
    t->setWordWrap(true);
    ui::teinter(t, theme::texte());
    l->addWidget(t);
    // Side by side, on the next line when the width is short.
    auto *boutons = new ui::Flux(nullptr, 8);
    struct Bouton
    {
        QString texte, icone, page;
        bool plein;
    };
    for (const Bouton &b : {Bouton{QStringLiteral("Tableau de bord et mon financement"), QStringLiteral("dashboard"),
                                QStringLiteral("TableauBordPage"), true},
             Bouton{QStringLiteral("Confiance du groupe"), QStringLiteral("verified"),
                 QStringLiteral("IndiceConfiancePage"), false},
             Bouton{QStringLiteral("Tous mes groupes financés"), QStringLiteral("stacked_bar_chart"),
                 QStringLiteral("RapportConsolidePage"), false}}) {
        // The cast gives both branches of the conditional the same pointer type, which C++
        // requires here.
        QPushButton *p =
            b.plein ? static_cast<QPushButton *>(new ui::BoutonPlein(b.texte, this)) : new QPushButton(b.texte, this);
        // The icon in the label's colour: dark on the filled button, the
        // action colour on the outlined ones.
        p->setIcon(ui::icone(b.icone, b.plein ? ui::encreSurOr() : em, 18));
        // The filled button brings its own look; the outlined ones are plain push buttons and get
        // theirs here. The one argument fills both %1, so text and border share a colour.
        if (!b.plein) {
            p->setCursor(Qt::PointingHandCursor);
            p->setMinimumHeight(40);
            p->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                                            "border-radius: 20px; padding: 8px 18px; font-weight: 600; }")
                                 .arg(em.name()));
        }
        // Copied because b refers to an entry of the temporary list, which is gone after the loop,
        // long before a click.
        const QString nom = b.page, titreBouton = b.texte;
        connect(p, &QPushButton::clicked, this, [this, nom, titreBouton]() { emit ouvrirPage(nom, titreBouton); });
        boutons->addWidget(p);
    }
    l->addLayout(boutons);
}
