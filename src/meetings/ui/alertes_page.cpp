#include "meetings/ui/alertes_page.h"

#include "base/theme.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QHash>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <QVBoxLayout>

namespace {

// Member cards built at once, then as the page scrolls near its end.
constexpr int kLotAlertes = 24;

// The glyph of an alert in its level's colour: drawn once per glyph and
// colour, a member card holds many lines and the page many cards.
QPixmap imageAlerte(const Alerte &a)
{
    static QHash<QString, QPixmap> dessinees;
    const QColor couleur = alertes::couleurNiveau(a.niveau);
    const QString cle = alertes::nomIcone(a.icone) + u'|' + couleur.name(QColor::HexArgb);
    auto it = dessinees.constFind(cle);
    if (it == dessinees.cend())
        it = dessinees.insert(cle, ui::imageIcone(alertes::nomIcone(a.icone), couleur, 18));
    return *it;
}

// The alert's icon in its level's colour, then its message (muted for info).
QWidget *ligneAlerte(const Alerte &a, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ligneAlerte"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(8);
    auto *texte = ui::texte(ui::Role::Corps, a.message, w, a.niveau == Niveau::info ? theme::gris() : theme::texte());
    // The glyph centred on the text's first line, whatever the text's size.
    auto *icone = new QLabel(w);
    icone->setObjectName(QStringLiteral("iconeAlerte"));
    icone->setPixmap(imageAlerte(a));
    icone->setAlignment(Qt::AlignCenter);
    icone->setFixedHeight(std::max(18, texte->fontMetrics().height()));
    l->addWidget(icone, 0, Qt::AlignTop);
    l->addWidget(texte, 1, Qt::AlignTop);
    return w;
}

} // namespace

AlertesPage::AlertesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Alertes et irrégularités"), Options{.devises = true}, parent)
{}

void AlertesPage::afficher(const DonneesOrg &d)
{
    // The hub that opened this page computed them a moment ago for the
    // same bundle: its result is read again, not computed anew.
    m_alertes = alertes::alertesDe(d, devisesChargees() ? &devises() : nullptr);
    dessiner();
}

void AlertesPage::filtrer(bool gravesSeules)
{
    if (gravesSeules == m_gravesSeules)
        return;
    m_gravesSeules = gravesSeules;
    dessiner();
}

void AlertesPage::dessiner()
{
    viderCorps();
    m_vue = alertes::vuePage(m_alertes, donnees().membres(), m_gravesSeules);

    auto *puces = new ui::Flux(nullptr, 8);
    auto *groupe = new QButtonGroup(contenu());
    const auto puce = [&](const QString &nom, const QString &texte, bool graves) {
        auto *p = new ui::Puce(texte, ui::Puce::Choix, contenu());
        p->setObjectName(nom);
        p->setChecked(m_gravesSeules == graves);
        groupe->addButton(p);
        connect(p, &QPushButton::clicked, this, [this, graves]() { filtrer(graves); });
        puces->addWidget(p);
    };
    puce(QStringLiteral("toutes"), QStringLiteral("Toutes (%1)").arg(m_vue.toutes), false);
    puce(QStringLiteral("graves"), QStringLiteral("Graves (%1)").arg(m_vue.graves), true);
    corps()->addLayout(puces);

    if (m_vue.vide()) {
        auto *vide = ui::texte(
            ui::Role::Entete, QStringLiteral("Aucune irrégularité. Tout est en ordre."), contenu(), theme::em());
        vide->setObjectName(QStringLiteral("vide"));
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(24);
        corps()->addWidget(vide);
    }

    if (!m_vue.organisation.isEmpty()) {
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("carteOrganisation"));
        ui::definirPropriete(carte, "alerte", true); // the alert background
        auto *l = new QVBoxLayout(carte);
        l->setContentsMargins(16, 12, 16, 12);
        l->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Organisation"), carte));
        for (const Alerte &a : m_vue.organisation)
            l->addWidget(ligneAlerte(a, carte));
        corps()->addWidget(carte);
    }

    // Several columns of member cards in a wide window, one in a narrow one;
    // an organisation with many members gets its first screen at once, the
    // rest as the page scrolls.
    auto *grille = ui::Flux::colonnes(340, 12);
    grille->alignerEnHaut();
    m_grille = grille;
    corps()->addLayout(grille);
    corps()->addStretch(1);
    construireParLots(int(m_vue.membres.size()), kLotAlertes, [this](int i) { construireCarte(i); });
    montrerCorps();
}

void AlertesPage::construireTout()
{
    construireReste();
}

void AlertesPage::construireCarte(int i)
{
    if (!m_grille)
        return;
    const alertes::VuePage::Membre &m = m_vue.membres[i];
    const QString id = json::valeurTexte(m.ligne, "id");
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("membre_") + id);
    carte->definirSurlignee(true);
    carte->definirCliquable(true);
    carte->setToolTip(QStringLiteral("Ouvrir la fiche du membre"));
    auto *l = new QVBoxLayout(carte);
    l->setContentsMargins(14, 10, 14, 12);
    auto *tete = new QHBoxLayout();
    tete->setSpacing(10);
    tete->addWidget(reunion_ui::badgeRond(json::valeurTexte(m.ligne, "numero"), theme::beige(), theme::texte(), carte));
    tete->addWidget(ui::texte(ui::Role::Fort, json::valeurTexte(m.ligne, "nom_complet"), carte), 1);
    auto *chevron = new QLabel(carte);
    chevron->setPixmap(ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 22));
    tete->addWidget(chevron);
    l->addLayout(tete);
    for (const Alerte &a : m.alertes)
        l->addWidget(ligneAlerte(a, carte));
    connect(carte, &ui::Carte::touchee, this, [this, id]() { ouvrirMembre(id); });
    m_grille->addWidget(carte);
    if (isVisible())
        carte->show();
}

QCoro::Task<> AlertesPage::ouvrirMembre(QString membreId)
{
    QPointer<AlertesPage> garde(this);
    if (!navigateur())
        co_return;
    // The member page reads the member's id from the organisation row.
    Json cible = org();
    cible["membre_id"] = u8(membreId);
    auto t =
        navigateur()->pousser(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche du membre")));
    co_await std::move(t);
    if (garde)
        recharger();
}
