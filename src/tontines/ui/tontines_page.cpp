/*
 * Lists an organisation's tontine cycles as cards and opens the page of the one touched. Loading
 * and drawing are kept apart: chargerPlus awaits the data and returns a closure that stores it in
 * the members, and afficher builds the widgets from those members and from the movements it is
 * given. ouvrir and nouvelle push another page and wait for it to close before they reload the
 * list. ligneCycle stands outside the class and turns a computed state into the text under a
 * card's title.
 */
#include "tontines/ui/tontines_page.h"
#include "base/montant.h"

#include "base/theme.h"
#include "engine/credits.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "tontines/tontine.h"
#include "tontines/ui/tontine_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace tontine {

QString ligneCycle(const EtatTontine &etat)
{
    const QString frequence = json::valeurTexte(etat.tontine, "frequence");
    const QString mode = json::valeurTexte(etat.tontine, "mode_ordre");
    // When libelle gives an empty text, the code stored in the record is shown in its place, so a
    // frequency or an order without a label stays readable.
    const QString f = libelle(libellesFrequence(), frequence);
    const QString m = libelle(libellesModeOrdre(), mode);
    // The total is the number of participants, not of tour records: with 10 participants and 3
    // tours paid out the second line reads "Tours versés : 3 sur 10".
    QString t = Montant::texteDe(etat.montant(), etat.devise(), 2) + QStringLiteral(" · ")
        + (f.isEmpty() ? frequence : f) + QStringLiteral(" · ") + (m.isEmpty() ? mode : m)
        + QStringLiteral("\nTours versés : ") + QString::number(etat.toursVerses()) + QStringLiteral(" sur ")
        + QString::number(etat.participants().size());
    const int risques = int(etat.risques().size());
    if (risques > 0)
        t += QStringLiteral(" · ") + QString::number(risques) + QStringLiteral(" retard(s) à risque");
    return t;
}

} // namespace tontine

TontinesPage::TontinesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Tontine rotative"), parent)
{
    setObjectName(QStringLiteral("TontinesPage"));
    // Without this right neither the button nor the shortcut exists, so Ctrl+N does nothing here.
    if (tontine::peutCreerTontine(this->org())) {
        auto *b = new ui::BoutonFlottant(QStringLiteral("Nouvelle tontine"), this, QStringLiteral("add"));
        b->setObjectName(QStringLiteral("nouvelleTontine"));
        b->setToolTip(QStringLiteral("Nouvelle tontine (Ctrl+N)"));
        connect(b, &QPushButton::clicked, this, [this] { nouvelle(); });
        auto *raccourci = new QShortcut(QKeySequence::New, this);
        connect(raccourci, &QShortcut::activated, this, [this] { nouvelle(); });
        b->show();
        b->raise();
    }
}

QCoro::Task<std::function<void()>> TontinesPage::chargerPlus()
{
    // The page may be destroyed during the wait, so the closure tests this pointer before it
    // touches a member. It holds its own copy of the result because it outlives the coroutine's
    // frame.
    QPointer<TontinesPage> garde(this);
    auto t = tontine::chargerTontines(orgId());
    tontine::Chargement c = co_await std::move(t);
    co_return [garde, c]() {
        if (!garde)
            return;
        garde->m_cycles = c.tontines;
        garde->m_tours = c.tours;
        garde->m_horsLigne = c.horsLigne;
    };
}

void TontinesPage::afficherEtat(const QString &texte, bool echec)
{
    PageOrg::afficherEtat(echec ? QStringLiteral("Tontines indisponibles : ") + texte : texte, echec);
}

void TontinesPage::afficher(const DonneesOrg &d)
{
    auto *intro = new ui::Carte(contenu());
    intro->definirSurlignee(true);
    auto *li = new QVBoxLayout(intro);
    auto *texte = new QLabel(QStringLiteral("Tontine rotative (Likelemba) : chaque cotisation et chaque versement est "
                                            "enregistré et visible. Le tirage au sort est fait par le serveur, et la "
                                            "cagnotte versée ne dépasse jamais l'argent collecté. Personne ne peut "
                                            "modifier l'historique."),
        intro);
    texte->setWordWrap(true);
    li->addWidget(texte);
    corps()->addWidget(intro);

    // Being offline only adds a note: the stored cycles are still drawn below it.
    if (m_horsLigne) {
        auto *l = new QLabel(QStringLiteral("Hors connexion : dernière copie connue."), contenu());
        l->setObjectName(QStringLiteral("horsLigne"));
        l->setProperty("role", "note");
        corps()->addWidget(l);
    }
    if (m_cycles.empty()) {
        auto *l = new QLabel(QStringLiteral("Aucune tontine pour le moment."), contenu());
        l->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(24);
        corps()->addWidget(l);
    }

    // Loaded newest first: shown oldest first.
    Json cycles = Json::array();
    for (auto it = m_cycles.rbegin(); it != m_cycles.rend(); ++it)
        cycles.push_back(*it);
    // The states are computed from the reversed list, and the cards follow the order in which they
    // come back.
    const QList<EtatTontine> etats = tontine::etatsTontines(cycles, m_tours, d.mouvements());
    int index = 0;
    for (const EtatTontine &e : etats) {
        const QString statut = json::valeurTexte(e.tontine, "statut");
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("cycle_") + json::valeurTexte(e.tontine, "id"));
        carte->definirCliquable(true);
        auto *l = new QHBoxLayout(carte);
        auto *icone = new QLabel(carte);
        // A finished cycle gets a grey tick and an active one the coloured arrows; with another
        // status the arrows are grey.
        icone->setPixmap(ui::imageIcone(
            statut == QLatin1String("terminee") ? QStringLiteral("task_alt") : QStringLiteral("autorenew"),
            statut == QLatin1String("active") ? theme::em() : theme::gris(), 28));
        l->addWidget(icone, 0, Qt::AlignTop);
        auto *textes = new QVBoxLayout;
        auto *titre = new QLabel(json::valeurTexte(e.tontine, "nom"), carte);
        titre->setFont(ui::police(1.1, QFont::DemiBold));
        titre->setWordWrap(true);
        auto *sous = new QLabel(tontine::ligneCycle(e), carte);
        sous->setObjectName(QStringLiteral("sousTitre"));
        sous->setWordWrap(true);
        ui::teinter(sous, theme::gris());
        textes->addWidget(titre);
        textes->addWidget(sous);
        l->addLayout(textes, 1);
        auto *chevron = new QLabel(carte);
        chevron->setPixmap(ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 24));
        l->addWidget(chevron, 0, Qt::AlignVCenter);
        // The handler runs long after the local list of states is gone, so it keeps its own copy
        // of the record.
        const Json ligne = e.tontine;
        connect(carte, &ui::Carte::touchee, this, [this, ligne] { ouvrir(ligne); });
        corps()->addWidget(new ui::Apparition(carte, index++, contenu()));
    }
    // Room for the floating button under the last card.
    corps()->addSpacing(72);
    corps()->addStretch(1);
}

QCoro::Task<> TontinesPage::ouvrir(Json cycle)
{
    QPointer<TontinesPage> garde(this);
    auto t = navigateur()->pousser(new TontinePage(org(), std::move(cycle)));
    co_await std::move(t);
    // The reload does not depend on a result, since the cycle may have changed while its page was
    // open.
    if (garde)
        recharger();
}

QCoro::Task<> TontinesPage::nouvelle()
{
    QPointer<TontinesPage> garde(this);
    auto t = navigateur()->pousser(
        registre::creer(QStringLiteral("NouvelleTontinePage"), org(), QStringLiteral("Nouvelle tontine")));
    const QVariant r = co_await std::move(t);
    // A page closed without a result gives an invalid QVariant, which reads as false, so giving up
    // the creation reloads nothing.
    if (garde && r.toBool())
        recharger();
}
