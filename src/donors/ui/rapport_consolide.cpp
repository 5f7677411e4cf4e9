/*
 * Loads the figures of the user's organisations and shows them as one page: a heading, cards for
 * the totals, a list of organisations and a share button. The constructor puts up a waiting state
 * and starts charge(), which ends either in a message or in the list, then emits
 * chargementTermine(). The list is kept in m_liste, from which both the display and the shared
 * document are made.
 */
#include "donors/ui/rapport_consolide.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/liste_cartes.h"
#include "platform/ui/style.h"
#include "platform/ui/texte_lignes.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The groups icon on its round soft tint, drawn once for every card.
QPixmap avatarConsolide()
{
    // Drawn at twice the size for sharp screens: 80 pixels at ratio 2 make 40 logical units. The
    // 22-unit icon is centred by its offset of 9, since 9 + 22 + 9 = 40.
    QPixmap pm(80, 80);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::couleurDoux());
    p.drawEllipse(QRectF(0, 0, 40, 40));
    p.drawPixmap(QPointF(9, 9), ui::imageIcone(QStringLiteral("groups"), theme::em(), 22));
    return pm;
}

// A total's card: an icon, a bold title and a subtitle of several lines.
ui::Carte *carteConsolidee(const QPixmap &icone, const QString &titre, const QString &sousTitre, QWidget *parent)
{
    auto *c = new ui::Carte(parent);
    c->setProperty("titre", titre);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    auto *i = new QLabel(c);
    i->setPixmap(icone);
    h->addWidget(i, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    auto *t = ui::texteLignes(titre, 1.0, QFont::Bold, theme::em(), c);
    t->setObjectName(QStringLiteral("titreCarte"));
    v->addWidget(t);
    auto *s = ui::texteLignes(sousTitre, 0.9, QFont::Normal, theme::gris(), c);
    s->setObjectName(QStringLiteral("sousTitreCarte"));
    v->addWidget(s);
    h->addLayout(v, 1);
    return c;
}

} // namespace

RapportConsolidePage::RapportConsolidePage(QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Rapport consolidé"), parent, 1200)
{
    setObjectName(QStringLiteral("rapportConsolide"));
    // The waiting state goes in first, because charge() runs inside this constructor until it
    // first suspends and replaces the body when it finishes.
    ajouterAttente();
    charge();
}

// Failures are not handled here; they travel through the awaited task to charge(), which turns
// them into text.
QCoro::Task<Json> RapportConsolidePage::charger()
{
    auto t = Local::appeler(QStringLiteral("tableau_consolide"), Json::object(), 40);
    const Json r = co_await std::move(t);
    co_return Local::liste(r);
}

QCoro::Task<> RapportConsolidePage::charge()
{
    // The page can be closed while the call is running; the guard is taken before the await and
    // tested before any member is used.
    QPointer<RapportConsolidePage> garde(this);
    Json liste;
    QString erreur;
    try {
        auto t = charger();
        liste = co_await std::move(t);
    } catch (...) {
        // A non-empty text is the only mark of failure. If it came back empty, the code below
        // would take the list branch with a null list.
        erreur = tableau_bord::texteEchecConsolide(std::current_exception());
    }
    if (!garde)
        co_return;
    if (!erreur.isEmpty())
        montrerTexte(erreur, false);
    else
        afficherListe(std::move(liste));
    emit chargementTermine();
}

// Replaces the whole body with one centred message. The flag changes only the colour: grey for an
// empty result, the normal text colour for a failure.
void RapportConsolidePage::montrerTexte(const QString &texte, bool vide)
{
    viderCorps();
    auto *l = ui::texteColore(texte, 1.0, QFont::Normal, vide ? theme::gris() : theme::texte(), contenu());
    l->setObjectName(QStringLiteral("etatPage"));
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(24, 24, 24, 24);
    corps()->addWidget(l);
    montrerCorps();
}

void RapportConsolidePage::afficherListe(Json liste)
{
    // Stored before anything is drawn, since afficher() takes no argument and reads the member.
    m_liste = std::move(liste);
    if (m_liste.empty()) {
        montrerTexte(tableau_bord::kAucuneOrganisation, true);
        return;
    }
    // afficher() only appends to the body, so the waiting state has to be removed first.
    viderCorps();
    afficher();
}

void RapportConsolidePage::afficher()
{
    auto *entete =
        ui::texteColore(tableau_bord::enteteConsolide(m_liste), 0.93, QFont::Normal, theme::gris(), contenu());
    entete->setObjectName(QStringLiteral("entete"));
    corps()->addWidget(entete);

    // The totals side by side on a wide window, then the organisations.
    auto *totaux = new QWidget(contenu());
    totaux->setObjectName(QStringLiteral("totaux"));
    // The list of organisations below is given the same 320 and 12; change both together to keep
    // the two blocks alike.
    auto *fluxTotaux = ui::Flux::colonnes(320, 12);
    fluxTotaux->setContentsMargins(0, 0, 0, 0);
    totaux->setLayout(fluxTotaux);
    // Each entry of the totals gets its own card, so two entries give two cards, and nothing is
    // added up across them here.
    for (const auto &[code, t] : tableau_bord::totaux(m_liste)) {
        const auto [titre, sous] = tableau_bord::carteTotal(code, t);
        ui::Carte *c =
            carteConsolidee(ui::imageIcone(QStringLiteral("summarize"), theme::em(), 24), titre, sous, totaux);
        c->setObjectName(QStringLiteral("total"));
        fluxTotaux->addWidget(c);
    }
    corps()->addWidget(totaux);

    // The organisations drawn by one list: a large network has hundreds.
    QList<ui::CarteListe> cartes;
    cartes.reserve(qsizetype(m_liste.size()));
    for (const Json &o : m_liste) {
        const auto [titre, sous] = tableau_bord::carteOrganisation(o);
        // Only the two texts are kept for each organisation, in the order of m_liste; the avatar
        // is passed once for the whole list.
        cartes << ui::CarteListe{titre, sous};
    }
    auto *orgs = new ui::ListeCartes(std::move(cartes), avatarConsolide(), theme::texte(), 320, 12, contenu());
    orgs->setObjectName(QStringLiteral("organisations"));
    orgs->setAccessibleName(QStringLiteral("Organisations"));
    corps()->addWidget(orgs);

    auto *partager = new ui::BoutonPlein(tableau_bord::kPartager, contenu());
    partager->setObjectName(QStringLiteral("partager"));
    partager->setIcon(ui::icone(QStringLiteral("share"), ui::encreSurOr(), 18));
    partager->setToolTip(QStringLiteral("Ctrl+P"));
    partager->setShortcut(QKeySequence::Print);
    // The document is built at the click from the stored list, so sharing needs no second load and
    // matches what is on screen.
    connect(partager, &QPushButton::clicked, this, [this]() { recu::partagerDoc(this, document(m_liste)); });
    corps()->addWidget(partager, 0, Qt::AlignLeft);
    // The stretch takes the spare height, which keeps a short page packed at the top.
    corps()->addStretch(1);
    montrerCorps();
}
