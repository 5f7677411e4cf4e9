/*
 * Shows the offline store kept on the device and runs its actions. SynchroPage draws two counters
 * and redraws when they change; its buttons lead to faire, which disables them, waits for a store
 * function, then shows a message or the error. OperationsLocalesPage works on a snapshot instead:
 * charger reads the three lists into m_listes, construire draws from it, and actualiser and
 * retirer load it again before a redraw. A page can be closed during a wait, so code that uses it
 * afterwards tests a QPointer first.
 */
#include "settings/ui/synchro_page.h"

#include "core/horsligne.h"
#include "core/operations.h"
#include "base/theme.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "settings/securite.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// --- Synchronisation ---------------------------------------------------------------------

SynchroPage::SynchroPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Synchronisation"), parent)
{
    setObjectName(QStringLiteral("synchroPage"));
    demarrer();
    // The two counters redraw the page, even in the middle of an action. Since construire reads
    // m_occupe each time, the buttons stay disabled through such a redraw.
    connect(&Local::enAttente(), &Notifieur::change, this, &SynchroPage::reconstruire);
    connect(&Local::echecs(), &Notifieur::change, this, &SynchroPage::reconstruire);
}

void SynchroPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    const int attente = Local::enAttente().valeur();
    const int refus = Local::echecs().valeur();
    auto *statut = new QLabel(p);
    statut->setPixmap(
        ui::imageIcone(attente ? ui::Icone::NuageEnvoi : ui::Icone::Nuage, attente ? theme::dore() : theme::em(), 28));
    reglages::rangee(c, p, statut, synchronisation::titreStatut(attente),
        synchronisation::sousTitreStatut(Local::derniereMiseAJour()), {})
        ->setObjectName(QStringLiteral("statut"));
    // Those that can never pass as they stand are not offered again.
    int renvoyables = 0;
    // With three refused operations, one of them accepted by estAbimeeRetirable, renvoyables is 2:
    // the row proposes a resend and the button is built. With that one alone it is 0: the row
    // points to the detail page and there is no resend button.
    if (refus >= 1)
        for (const Json &op : Local::file(QStringLiteral("echecs")))
            if (!Local::estAbimeeRetirable(op))
                ++renvoyables;
    if (refus >= 1) {
        auto *erreur = new QLabel(p);
        erreur->setPixmap(ui::imageIcone(ui::Icone::Erreur, theme::bord(), 28));
        reglages::rangee(c, p, erreur, synchronisation::titreRefus(refus),
            renvoyables ? QStringLiteral("Après correction du problème, tu peux les renvoyer.")
                        : QStringLiteral("Elles ne passeront jamais telles quelles : retire-les dans le détail, "
                                         "puis refais les gestes."),
            {})
            ->setObjectName(QStringLiteral("refusees"));
    }
    auto *liste = new QLabel(p);
    liste->setPixmap(ui::imageIcone(ui::Icone::Liste, theme::em(), 26));
    // The page may be gone, or have no navigator, when the row is pressed; both are tested before
    // the detail page is created.
    QPointer<SynchroPage> moi(this);
    reglages::rangee(
        c, p, liste, QStringLiteral("Détail des opérations du téléphone"),
        QStringLiteral("En attente, envoyées ou refusées, avec la raison"),
        [moi] {
            if (moi && moi->navigateur())
                moi->navigateur()->empiler(new OperationsLocalesPage);
        },
        true);
    c->addSpacing(8);

    auto *synchroniser = new ui::BoutonPlein(QStringLiteral("Synchroniser maintenant"), p);
    synchroniser->setIcon(ui::imageIcone(ui::Icone::Synchro, QColor(0x14, 0x21, 0x3D), 18));
    // The disabled buttons are what holds back a second action during the first. faire sets the
    // flag without testing it, so another caller must look at occupe() beforehand.
    synchroniser->setEnabled(!m_occupe);
    connect(synchroniser, &QPushButton::clicked, this,
        [this] { faire(&Local::synchroniser, QStringLiteral("Synchronisation terminée.")); });
    c->addWidget(synchroniser, 0, Qt::AlignLeft);
    if (renvoyables >= 1) {
        auto *renvoyer = new QPushButton(QStringLiteral("Renvoyer les opérations refusées"), p);
        renvoyer->setProperty("classe", QStringLiteral("contour"));
        renvoyer->setIcon(ui::imageIcone(ui::Icone::Rejouer, theme::em(), 18));
        renvoyer->setEnabled(!m_occupe);
        connect(renvoyer, &QPushButton::clicked, this,
            [this] { faire(&Local::renvoyerEchecs, QStringLiteral("Opérations renvoyées.")); });
        c->addWidget(renvoyer, 0, Qt::AlignLeft);
    }
    auto *recharger = new QPushButton(QStringLiteral("Tout recharger depuis le serveur"), p);
    recharger->setProperty("classe", QStringLiteral("contour"));
    recharger->setIcon(ui::imageIcone(ui::Icone::Telecharger, theme::em(), 18));
    recharger->setEnabled(!m_occupe);
    connect(recharger, &QPushButton::clicked, this, [this] { toutRecharger(); });
    c->addWidget(recharger, 0, Qt::AlignLeft);
    c->addSpacing(8);
    reglages::note(c, p,
        QStringLiteral("Nuvra fonctionne même sans Internet : les opérations sont gardées sur le téléphone et "
                       "envoyées automatiquement dès que le réseau revient."));
}

// Both parameters are taken by value, so they live in the coroutine frame until it ends. This
// matters for a callable with captures, which must outlive the task it returned.
QCoro::Task<> SynchroPage::faire(std::function<QCoro::Task<>()> action, QString message)
{
    QPointer<SynchroPage> garde(this);
    m_occupe = true;
    // The flag must be set before this redraw, since the buttons take their enabled state from it
    // as they are built.
    reconstruire();
    QString texte = message;
    // The call is inside the try along with the wait, so an error from either replaces the success
    // text. co_await is not allowed in a catch block; the handler only picks the sentence, and
    // both outcomes meet below.
    try {
        auto tache = action();
        co_await std::move(tache);
    } catch (...) {
        texte = horsligne::lisible(std::current_exception());
    }
    if (!garde)
        co_return;
    appli::msg(this, texte);
    // Cleared before the last redraw, or the new buttons would be built disabled.
    m_occupe = false;
    reconstruire();
}

QCoro::Task<> SynchroPage::toutRecharger()
{
    QPointer<SynchroPage> garde(this);
    auto question = ui::confirmer(this, QStringLiteral("Tout recharger ?"),
        QStringLiteral("La copie gardée sur ce téléphone sera effacée et retéléchargée depuis "
                       "le serveur (il faut Internet). Les opérations pas encore envoyées sont "
                       "conservées."),
        QStringLiteral("Recharger"));
    const bool oui = co_await std::move(question);
    // A refusal leaves the copy untouched. After a yes, faire handles the flag, the message and
    // the redraw, and nothing here uses the page again.
    if (!garde || !oui)
        co_return;
    auto action = faire(&Local::viderCopie, QStringLiteral("Copie effacée : les données vont être retéléchargées."));
    co_await std::move(action);
}

// --- Local operations ------------------------------------------------------------------------

OperationsLocalesPage::OperationsLocalesPage(QWidget *parent)
    : reglages::PageReglage(QStringLiteral("Opérations du téléphone"), parent)
{
    setObjectName(QStringLiteral("operationsLocalesPage"));
    // Loaded before demarrer so that the first build finds the lists; with m_listes empty,
    // construire would stop at "Chargement…".
    m_listes = charger();
    QPointer<OperationsLocalesPage> moi(this);
    barre()->ajouterActualisation([moi] {
        if (moi)
            moi->actualiser();
    });
    demarrer();
}

OperationsLocalesPage::Listes OperationsLocalesPage::charger()
{
    return Listes{Local::file(QStringLiteral("file")), Local::file(QStringLiteral("echecs")),
        Local::file(QStringLiteral("envoyes"))};
}

QCoro::Task<> OperationsLocalesPage::actualiser()
{
    QPointer<OperationsLocalesPage> garde(this);
    try {
        auto passe = Local::synchroniser();
        co_await std::move(passe);
    } catch (...) {
        co_return; // the lists loaded before stay
    }
    if (!garde)
        co_return;
    // construire takes the lists from m_listes alone, so the snapshot must be renewed before the
    // redraw or the old rows would come back.
    m_listes = charger();
    reconstruire();
}

void OperationsLocalesPage::ligne(
    const Json &op, ui::Icone icone, const QColor &couleur, const QString &texte, const QString &detail)
{
    auto *i = new QLabel(contenu());
    i->setPixmap(ui::imageIcone(icone, couleur, 22));
    const QString sous = detail.isEmpty() ? texte : texte + QLatin1Char('\n') + detail;
    reglages::rangee(colonne(), contenu(), i, Local::libelleOp(op), sous, {})
        ->setObjectName(QStringLiteral("operation"));
}

void OperationsLocalesPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    if (!m_listes) {
        c->addWidget(new QLabel(QStringLiteral("Chargement…"), p), 0, Qt::AlignCenter);
        return;
    }
    const Listes &l = *m_listes;
    reglages::note(c, p,
        QStringLiteral("Chaque opération saisie sur ce téléphone garde un identifiant unique : même envoyée "
                       "plusieurs fois (coupure pendant l'envoi), elle n'est comptée qu'une seule fois sur le "
                       "serveur."));
    auto aucune = [&] {
        auto *a = new QLabel(QStringLiteral("Aucune"), p);
        a->setObjectName(QStringLiteral("aucune"));
        ui::teinter(a, theme::gris());
        c->addWidget(a);
    };
    reglages::entete(c, p, QStringLiteral("  En attente d'envoi (%1)").arg(l.file.size()))
        ->setObjectName(QStringLiteral("enteteAttente"));
    if (l.file.empty())
        aucune();
    for (const Json &op : l.file)
        ligne(op, ui::Icone::Horloge, theme::dore(),
            QStringLiteral("Enregistrée sur le téléphone le ") + synchronisation::heure(json::champ(op, "cree_local"))
                + QStringLiteral(" · partira dès que le réseau revient"));
    reglages::separateur(c, p);
    reglages::entete(c, p, QStringLiteral("  Refusées par le serveur (%1)").arg(l.echecs.size()), theme::bord())
        ->setObjectName(QStringLiteral("enteteRefusees"));
    if (l.echecs.empty())
        aucune();
    for (const Json &op : l.echecs) {
        // Up to three pieces, each starting on its own line: the reason, the stored text when
        // there is one, and the advice for an operation that can never pass.
        QString detail = synchronisation::raison(op);
        if (const QString stocke = synchronisation::texteStocke(op); !stocke.isEmpty())
            detail += QLatin1Char('\n') + stocke;
        const bool jamais = operations::jamais(op).has_value();
        if (jamais)
            detail += QLatin1Char('\n') + operations::conseilJamais();
        ligne(op, ui::Icone::Erreur, theme::bord(),
            QStringLiteral("Refusée le ") + synchronisation::heure(json::champ(op, "refuse_le")), detail);
        // The button depends on estAbimeeRetirable, not on jamais, which changes only the advice,
        // the object name and the wording of the dialog in retirer.
        if (Local::estAbimeeRetirable(op)) {
            auto *retirer = new QPushButton(QStringLiteral("Retirer cette opération"), p);
            retirer->setObjectName(QStringLiteral("retirerAbimee"));
            retirer->setProperty("classe", QStringLiteral("contour"));
            if (jamais)
                retirer->setObjectName(QStringLiteral("retirerJamais"));
            // op is copied into the slot because the list it comes from is replaced when charger
            // runs again. retirer takes its own copy too, to keep it across the dialog.
            connect(retirer, &QPushButton::clicked, this, [this, op]() { this->retirer(op); });
            c->addWidget(retirer, 0, Qt::AlignLeft);
        }
    }
    reglages::separateur(c, p);
    reglages::entete(c, p, QStringLiteral("  Envoyées récemment (%1)").arg(l.envoyes.size()), theme::em())
        ->setObjectName(QStringLiteral("enteteEnvoyees"));
    if (l.envoyes.empty())
        aucune();
    // The heading above counts the whole list, while the rows are those envoyesAffiches returns,
    // so the two numbers can differ.
    for (const Json &op : synchronisation::envoyesAffiches(l.envoyes))
        ligne(op, ui::Icone::Nuage, theme::em(),
            QStringLiteral("Confirmée par le serveur le ") + synchronisation::heure(json::champ(op, "envoye_le")));
}

QCoro::Task<> OperationsLocalesPage::retirer(Json op)
{
    QPointer<OperationsLocalesPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Retirer cette opération ?"),
        operations::jamais(op) ? QStringLiteral("Elle ne passera jamais telle quelle. Si elle comptait, refais le "
                                                "geste après l'avoir retirée.")
                               : QStringLiteral("Elle ne peut pas être envoyée : son texte enregistré sur ce "
                                                "téléphone est abîmé. Si elle comptait, saisis-la de nouveau."),
        QStringLiteral("Retirer"));
    d->setObjectName(QStringLiteral("dialogueRetraitAbimee"));
    d->definirDanger(true);
    // A second guard, for the dialog itself, which may already be destroyed when the wait ends.
    // deleteLater leaves the deletion to the event loop, after the current code has returned.
    QPointer<QDialog> dialogue(d);
    const int reponse = co_await ui::attendre(d);
    if (dialogue)
        dialogue->deleteLater();
    if (!garde || reponse != QDialog::Accepted)
        co_return;
    QString message = QStringLiteral("Opération retirée.");
    try {
        // op is handed over here and must not be read afterwards; the wording that depends on it
        // was chosen above. A false result means the operation was no longer in the list, and it
        // gets its own message.
        auto tache = Local::retirerAbimee(std::move(op));
        if (!co_await std::move(tache))
            message = QStringLiteral("Cette opération n'est plus dans la liste.");
    } catch (...) {
        message = horsligne::lisible(std::current_exception());
    }
    if (!garde)
        co_return;
    appli::msg(this, message);
    // Reloaded whatever the outcome, so a row whose operation had already left the list disappears
    // too.
    m_listes = charger();
    reconstruire();
}
