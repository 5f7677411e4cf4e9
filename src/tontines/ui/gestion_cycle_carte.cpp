/*
 * Offers the management actions of one cycle behind a folding header and sends each change to a
 * server procedure. The changing actions share one path: membre or a dialog gathers the input,
 * demander asks for a motive where one is needed, envoyerOuvert keeps the dialog up until the call
 * is accepted, and refusAppel turns a failure into text. After a success the card shows a message
 * and calls m_recharger; it does not alter m_etat itself. historique only reads. Since these are
 * coroutines, they check a QPointer after a wait before using the card again.
 */
#include "tontines/ui/gestion_cycle_carte.h"
#include "platform/ui/champ_lu.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "pages/agir.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "tontines/gestion_cycle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Word wrap lets the long explanations fold to the width of the card or dialog instead of
// stretching it.
QLabel *noteMuette(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(0.85));
    ui::teinter(l, theme::gris());
    return l;
}

// Alt+Up and Alt+Down on the order's list move its selected line.
class FiltreDeplacement : public QObject
{
public:
    // The parent owns the filter, so giving it the watched list makes both disappear together. The
    // callback receives -1 for up and 1 for down.
    FiltreDeplacement(std::function<void(int)> deplacer, QObject *parent)
        : QObject(parent), m_deplacer(std::move(deplacer))
    {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            // The Alt bit is tested alone, so another modifier held with it does not prevent the
            // move. A held key sends repeated presses, and each one moves the line a further step.
            if (k->modifiers() & Qt::AltModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
                m_deplacer(k->key() == Qt::Key_Up ? -1 : 1);
                // Returning true stops the event here; otherwise the list would also handle the
                // arrow and shift its selection away from the line just moved.
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void(int)> m_deplacer;
};

} // namespace

// Builds the header and the panel of actions. The state, names and members are copies taken at
// creation, so the card shows and sends what was known then until its owner replaces it.
GestionCycleCarte::GestionCycleCarte(
    EtatTontine etat, QHash<QString, QString> noms, Json membres, std::function<void()> recharger, QWidget *parent)
    : ui::Carte(parent), m_etat(std::move(etat)), m_noms(std::move(noms)), m_membres(std::move(membres)),
      m_recharger(std::move(recharger))
{
    setObjectName(QStringLiteral("gestionCycle"));
    auto *l = new QVBoxLayout(this);
    auto *entete = new QPushButton(QStringLiteral("Gérer le cycle"), this);
    entete->setObjectName(QStringLiteral("ouvrirGestion"));
    entete->setProperty("classe", QStringLiteral("texte"));
    entete->setIcon(ui::icone(QStringLiteral("tune"), theme::em(), 20));
    entete->setCheckable(true);
    entete->setAccessibleDescription(QStringLiteral("Frais, ordre, remplacement, retrait, défaillance, historique"));
    l->addWidget(entete, 0, Qt::AlignLeft);
    l->addWidget(noteMuette(QStringLiteral("Frais, ordre, remplacement, retrait, défaillance, historique"), this));

    auto *actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("actionsGestion"));
    auto *la = new QVBoxLayout(actions);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(2);
    // Each button is tied to a member coroutine through a method pointer. The click starts it and
    // drops the returned task; the coroutine carries on by itself after its first wait.
    const auto action = [this, actions, la](const QString &nom, const QString &texte, const QString &icone,
                            QCoro::Task<> (GestionCycleCarte::*f)()) {
        auto *b = new ui::BoutonTexte(texte, actions, icone);
        b->setObjectName(nom);
        connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
        la->addWidget(b, 0, Qt::AlignLeft);
    };
    action(QStringLiteral("parametres"), QStringLiteral("Frais et règles"), QStringLiteral("payments"),
        &GestionCycleCarte::parametres);
    // The order button is created only when the cycle's mode lets the order be changed, so the
    // panel has either five or six actions.
    if (tontine::ordreModifiable(json::valeurTexte(m_etat.tontine, "mode_ordre")))
        action(QStringLiteral("ordre"), QStringLiteral("Changer l'ordre (accord des membres)"),
            QStringLiteral("swap_vert"), &GestionCycleCarte::ordre);
    action(QStringLiteral("remplacer"), QStringLiteral("Remplacer un membre"), QStringLiteral("person_search"),
        &GestionCycleCarte::remplacer);
    action(QStringLiteral("retirer"), QStringLiteral("Retrait exceptionnel"), QStringLiteral("person_remove"),
        &GestionCycleCarte::retirer);
    action(QStringLiteral("defaillance"), QStringLiteral("Signaler une défaillance"), QStringLiteral("report"),
        &GestionCycleCarte::defaillance);
    action(QStringLiteral("historique"), QStringLiteral("Historique du cycle"), QStringLiteral("history"),
        &GestionCycleCarte::historique);
    la->addWidget(
        noteMuette(QStringLiteral("Un membre qui a déjà reçu sa cagnotte ne peut être ni remplacé ni retiré : il "
                                  "doit finir de cotiser. Il faut Internet."),
            actions));
    // The panel starts hidden to match the unchecked header. From then on the toggled signal alone
    // drives its visibility, so the two must begin in agreement.
    actions->setVisible(false);
    connect(entete, &QPushButton::toggled, actions, &QWidget::setVisible);
    l->addWidget(actions);
}

QString GestionCycleCarte::cycleId() const
{
    return json::valeurTexte(m_etat.tontine, "id");
}

// The result is a refusal: no value means that the server accepted, a text says why it did not.
// Errors of the call are caught here, so the dialog logic only has to handle a sentence.
QCoro::Task<std::optional<QString>> GestionCycleCarte::refusAppel(QString procedure, Json parametres)
{
    try {
        auto t = Local::appeler(procedure, std::move(parametres), 25);
        co_await std::move(t);
    } catch (...) {
        // A server without the procedure gets its own sentence: the group
        // must update its server first.
        const std::exception_ptr e = std::current_exception();
        // The name of the procedure is passed along with the error text, so that the test concerns
        // this very procedure; other errors get the general readable wording.
        co_return horsligne::procedureAbsente(texteErreur(e), procedure) ? tontine::kProcedureAbsente
                                                                         : horsligne::lisible(e);
    }
    co_return std::nullopt;
}

// Common end of the changing actions. ui::tenirOuvert runs the dialog and calls refusAppel for a
// submission. The parameters come as a function, not a value, so a second try after a refusal
// sends the fields as they then stand.
QCoro::Task<> GestionCycleCarte::envoyerOuvert(
    ui::DialogueSaisie *d, QString procedure, std::function<Json()> parametres, QString succes)
{
    QPointer<GestionCycleCarte> garde(this);
    // Refused, the dialog stays open with what was typed and why.
    auto geste = ui::tenirOuvert(d, [this, procedure, parametres]() { return refusAppel(procedure, parametres()); });
    const bool fait = co_await std::move(geste);
    // False means the dialog ended without an accepted call: no message is shown and nothing is
    // reloaded.
    if (!garde || !fait)
        co_return;
    // The message needs the card, so it comes before the reload. m_recharger runs last, and
    // nothing here reads the card after it.
    appli::msg(this, succes);
    if (m_recharger)
        m_recharger();
}

// Asks for a motive, then sends. The caller supplies a function from motive to parameters, which
// is wrapped into the argument-free one envoyerOuvert expects; the field is read and trimmed only
// at sending time.
QCoro::Task<> GestionCycleCarte::demander(
    QString titre, QString exemple, QString procedure, std::function<Json(const QString &)> parametres, QString succes)
{
    auto *d = new ui::DialogueSaisie(this, titre, QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueMotif"));
    d->setMinimumWidth(420);
    QLineEdit *champ = d->ajouterChamp(exemple);
    champ->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(champ, "motif");
    // Refused, the dialog stays open with the motive typed and why.
    auto envoi = envoyerOuvert(
        d, std::move(procedure), [champ, parametres]() { return parametres(champ->text().trimmed()); },
        std::move(succes));
    co_await std::move(envoi);
}

// Lets the user pick one id from a list. It gives no value when the dialog is dismissed, when
// there is nobody to choose or when the card has gone, so callers need a single test to stop.
QCoro::Task<std::optional<QString>> GestionCycleCarte::membre(
    QString titre, QStringList ids, QHash<QString, QString> libelles)
{
    QPointer<GestionCycleCarte> garde(this);
    auto *d = new ui::DialogueSaisie(this, titre, QString(), QStringLiteral("Choisir"));
    d->setObjectName(QStringLiteral("dialogueMembre"));
    d->setMinimumWidth(380);
    QListWidget *liste = nullptr;
    // With no candidates the action button is disabled and liste stays null, which is why the
    // reading of the choice below tests it.
    if (ids.isEmpty()) {
        auto *vide = new QLabel(QStringLiteral("Personne ne peut être choisi."), d);
        vide->setObjectName(QStringLiteral("personne"));
        d->corps()->addWidget(vide);
        d->boutonAction()->setEnabled(false);
    } else {
        liste = new QListWidget(d);
        liste->setObjectName(QStringLiteral("candidats"));
        for (const QString &id : ids) {
            auto *it = new QListWidgetItem(libelles.value(id, id), liste);
            // The id travels with the line, because two members may have the same displayed name.
            // A member without a label is shown by id.
            it->setData(Qt::UserRole, id);
        }
        // Preselecting the first line means that the action button has a choice to return from the
        // start.
        liste->setCurrentRow(0);
        // Counts 28 pixels a line plus 8, up to 360: five candidates give 148, while thirteen
        // would give 372 and are held at 360, leaving the rest to scrolling.
        liste->setMinimumHeight(qMin(360, 28 * int(ids.size()) + 8));
        // Activating a line, by double click or Enter depending on the platform, counts as
        // pressing the action button.
        connect(liste, &QListWidget::itemActivated, d, [d] { d->accept(); });
        d->corps()->addWidget(liste);
    }
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return std::nullopt;
    std::optional<QString> choisi;
    // The choice is copied out as a string before the dialog is scheduled for deletion, as the
    // items belong to the list inside it.
    if (r == QDialog::Accepted && liste && liste->currentItem())
        choisi = liste->currentItem()->data(Qt::UserRole).toString();
    d->deleteLater();
    co_return choisi;
}

// Edits the fee and three free-text rules in one dialog, prefilled from the cycle. No motive is
// asked, so it goes straight to envoyerOuvert rather than through demander.
QCoro::Task<> GestionCycleCarte::parametres()
{
    const tontine::ReglesCycle r = tontine::reglesDe(m_etat.tontine);
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Frais et règles du cycle"), QString(), QStringLiteral("Enregistrer"));
    d->setObjectName(QStringLiteral("dialogueRegles"));
    d->setMinimumWidth(460);
    QLineEdit *frais =
        d->ajouterChamp(QStringLiteral("Frais retenus sur chaque cagnotte (") + m_etat.devise() + QLatin1Char(')'));
    frais->setObjectName(QStringLiteral("frais"));
    frais->setText(r.frais);
    // The fee is read with the cycle's currency, copied into the lambda because the reading
    // happens as the user types, long after this line.
    ui::ChampLu *fraisLu = ui::lireChamp(frais, [devise = m_etat.devise()](const QString &t) {
        return tontine::lectureFrais(t, devise);
    })->raisonSousLeChamp();
    // The dialog stays open with the fee while it does not read.
    d->definirVerification(ui::ChampLu::verificationDialogue({fraisLu}));
    // The rules are texts of the cycle's map of rules, bounded as the
    // server bounds them there.
    const auto regle = [d](const QString &libelle, const char *cle, const QString &texte) {
        // The key does two jobs: it names the widget and selects the length bound, so changing it
        // for one purpose also changes the other.
        QLineEdit *c = d->ajouterChamp(libelle);
        c->setObjectName(QString::fromLatin1(cle));
        c->setText(texte);
        ui::bornerChampDansCarte(c, cle);
        return c;
    };
    QLineEdit *retard = regle(QStringLiteral("Règle des retards"), "retard", r.retard);
    QLineEdit *defaut = regle(QStringLiteral("Règle en cas de défaillance"), "defaillance", r.defaillance);
    QLineEdit *cloture = regle(QStringLiteral("Conditions de clôture"), "cloture", r.cloture);
    d->corps()->addWidget(
        noteMuette(QStringLiteral("Les frais valent pour les tours désignés après ce changement ; les tours "
                                  "déjà désignés gardent leurs frais."),
            d));
    // Refused (a rule stored longer than its bound, the server), the
    // dialog stays open with what was typed and why.
    auto envoi = envoyerOuvert(
        d, QStringLiteral("parametrer_tontine"),
        [cycle = cycleId(), frais, retard, defaut, cloture]() {
            // The braces are filled by position: fee, late rule, default rule, closing rule. All
            // four are texts, so swapping two would still compile and store them under the wrong
            // rule. They are sent together, whether changed or not.
            return tontine::parametresRegles(cycle, {frais->text(), retard->text(), defaut->text(), cloture->text()});
        },
        QStringLiteral("Paramètres enregistrés."));
    co_await std::move(envoi);
}

// Works in two stages. The first dialog rearranges a local copy of the order, and "Suivant" sends
// nothing; the second asks for the members' agreement and makes the call. Leaving either one keeps
// the stored order.
QCoro::Task<> GestionCycleCarte::ordre()
{
    QPointer<GestionCycleCarte> garde(this);
    // A copy that the buttons and keys modify directly; m_etat is not touched by the moves.
    tontine::OrdreCycle o = tontine::ordreDe(m_etat);
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Nouvel ordre (accord des membres)"), QString(), QStringLiteral("Suivant"));
    d->setObjectName(QStringLiteral("dialogueOrdre"));
    d->setMinimumWidth(400);
    auto *liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("ordre"));
    liste->setIconSize(QSize(16, 16));
    liste->setSpacing(2);
    liste->setMinimumHeight(qMin(420, 30 * int(o.entrees.size()) + 8));
    auto *boutons = new QHBoxLayout();
    auto *haut = new ui::BoutonTexte(QStringLiteral("Monter"), d, QStringLiteral("arrow_upward"));
    haut->setObjectName(QStringLiteral("monter"));
    haut->setToolTip(QStringLiteral("Alt+Haut"));
    auto *bas = new ui::BoutonTexte(QStringLiteral("Descendre"), d, QStringLiteral("arrow_downward"));
    bas->setObjectName(QStringLiteral("descendre"));
    bas->setToolTip(QStringLiteral("Alt+Bas"));
    boutons->addWidget(haut);
    boutons->addWidget(bas);
    boutons->addStretch(1);
    // Redraws the whole list from o. Two ways of counting meet here: courante is a row from 0,
    // while o's tests take a tour from 1, hence the + 1. The buttons are set here as well, so they
    // are right whether or not the selection signal fires.
    const auto dessiner = [&o, liste, haut, bas, this](int courante) {
        liste->clear();
        for (int i = 1; i <= o.entrees.size(); ++i) {
            const QString id = o.entrees[i - 1];
            auto *it = new QListWidgetItem(
                QStringLiteral("Tour ") + QString::number(i) + QStringLiteral(" : ") + m_noms.value(id, id), liste);
            // Tours already assigned stay in the list, greyed and with a lock, so that the
            // numbering of the others remains the real one.
            if (o.verrouillee(i)) {
                it->setIcon(ui::icone(QStringLiteral("lock"), theme::gris(), 16));
                it->setForeground(theme::gris());
                it->setToolTip(QStringLiteral("Tour déjà désigné"));
            }
        }
        liste->setCurrentRow(courante);
        haut->setEnabled(o.peutMonter(courante + 1));
        bas->setEnabled(o.peutDescendre(courante + 1));
    };
    // The page's frame outlives the dialog's wait below: the lambdas read o
    // only while the dialog is shown.
    const auto deplacer = [&o, liste, &dessiner](int sens) {
        // p is the tour number of the selected row. With row 4 selected p is 5: moving up brings
        // the line to tour 4, row 3, which is p - 2; moving down brings it to tour 6, row 5, which
        // is p.
        const int p = liste->currentRow() + 1;
        // The tests are repeated although the buttons are already disabled when a move is barred,
        // because Alt with an arrow arrives here without passing through them.
        if (sens < 0 && o.peutMonter(p)) {
            o.monter(p);
            dessiner(p - 2);
        } else if (sens > 0 && o.peutDescendre(p)) {
            o.descendre(p);
            dessiner(p);
        }
    };
    // Choosing another line changes which moves are allowed. With no current line Qt reports row
    // -1, so the tests are then asked about tour 0.
    connect(liste, &QListWidget::currentRowChanged, d, [&o, haut, bas](int r) {
        haut->setEnabled(o.peutMonter(r + 1));
        bas->setEnabled(o.peutDescendre(r + 1));
    });
    connect(haut, &QPushButton::clicked, d, [&deplacer] { deplacer(-1); });
    connect(bas, &QPushButton::clicked, d, [&deplacer] { deplacer(1); });
    // The filter has the list as parent and so ends with it. It shares deplacer with the two
    // buttons, which gives keys and clicks the same limits.
    liste->installEventFilter(new FiltreDeplacement([&deplacer](int sens) { deplacer(sens); }, liste));
    d->corps()->addWidget(liste);
    d->corps()->addLayout(boutons);
    // Selects the row numbered o.fixes, held to the last row. With six entries and fixes at 2 it
    // is row 2, shown as "Tour 3"; with fixes at 6 it is row 5. An empty order gives -1, no
    // selection.
    dessiner(qMin(int(o.entrees.size()) - 1, o.fixes));
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return;
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return;
    // The order is copied so that the sending function owns what it sends and does not depend on
    // o.
    const QStringList entrees = o.entrees;
    auto motif = demander(
        QStringLiteral("Accord des membres"), QStringLiteral("Ex. : accord des 6 membres en réunion du 12/11"),
        QStringLiteral("reordonner_tontine"),
        [cycle = cycleId(), entrees](const QString &m) { return tontine::parametresOrdre(cycle, entrees, m); },
        QStringLiteral("Nouvel ordre enregistré."));
    co_await std::move(motif);
}

// Chains three dialogs: who leaves, who takes the place, and why. Dismissing any of them ends the
// action with nothing sent.
QCoro::Task<> GestionCycleCarte::remplacer()
{
    QPointer<GestionCycleCarte> garde(this);
    auto t1 = membre(QStringLiteral("Qui est remplacé ?"), tontine::libres(m_etat), m_noms);
    const std::optional<QString> ancien = co_await std::move(t1);
    // The card is checked as well as the answer, because its members and state are read again just
    // below.
    if (!garde || !ancien)
        co_return;
    QStringList ids;
    QHash<QString, QString> libelles;
    // Two containers are needed: the list keeps the order in which the candidates were given,
    // while the hash, which has no order, supplies their labels.
    for (const auto &[id, libelle] : tontine::candidatsRemplacement(m_membres, *ancien)) {
        ids << id;
        libelles.insert(id, libelle);
    }
    auto t2 = membre(QStringLiteral("Remplaçant"), ids, libelles);
    const std::optional<QString> nouveau = co_await std::move(t2);
    if (!garde || !nouveau)
        co_return;
    auto t3 = demander(
        QStringLiteral("Raison du remplacement"), QStringLiteral("Ex. : départ de la ville, accord du groupe"),
        QStringLiteral("remplacer_participant"),
        [cycle = cycleId(), a = *ancien, n = *nouveau](
            const QString &motif) { return tontine::parametresRemplacement(cycle, a, n, motif); },
        QStringLiteral("Remplacement enregistré."));
    co_await std::move(t3);
}

// Same path as remplacer with a single choice. Both offer only the members returned by
// tontine::libres, in line with the note at the foot of the panel.
QCoro::Task<> GestionCycleCarte::retirer()
{
    QPointer<GestionCycleCarte> garde(this);
    auto t1 = membre(QStringLiteral("Retrait exceptionnel de…"), tontine::libres(m_etat), m_noms);
    const std::optional<QString> m = co_await std::move(t1);
    if (!garde || !m)
        co_return;
    auto t2 = demander(
        QStringLiteral("Raison du retrait"), QStringLiteral("Ex. : décision de l'assemblée du 12/11"),
        QStringLiteral("retirer_participant"),
        [cycle = cycleId(), id = *m](const QString &motif) { return tontine::parametresRetrait(cycle, id, motif); },
        QStringLiteral("Retrait enregistré : le cycle compte moins de tours."));
    co_await std::move(t2);
}

// Records a note about a member. The choice covers all of m_etat.membres() and is not narrowed by
// tontine::libres, so a default can also be reported for someone who can no longer be replaced or
// removed.
QCoro::Task<> GestionCycleCarte::defaillance()
{
    QPointer<GestionCycleCarte> garde(this);
    auto t1 = membre(QStringLiteral("Membre défaillant"), m_etat.membres(), m_noms);
    const std::optional<QString> m = co_await std::move(t1);
    if (!garde || !m)
        co_return;
    auto t2 = demander(
        QStringLiteral("Ce qui s'est passé"), QStringLiteral("Ex. : n'a pas cotisé aux tours 3 et 4, rappel envoyé"),
        QStringLiteral("noter_tontine"),
        [cycle = cycleId(), id = *m](const QString &motif) { return tontine::parametresDefaillance(cycle, id, motif); },
        QStringLiteral("Défaillance notée dans l'historique."));
    co_await std::move(t2);
}

// Reads the events afresh at each opening, unlike the other actions, which start from the state
// held by the card.
QCoro::Task<> GestionCycleCarte::historique()
{
    QPointer<GestionCycleCarte> garde(this);
    auto lecture = pages::agirPour<Json>(this, [cycle = cycleId()]() { return tontine::evenementsCycle(cycle); });
    const std::optional<Json> lus = co_await std::move(lecture);
    // No value means that the reading did not succeed, and no sheet is opened. An empty list is a
    // different case: the sheet opens and says there are no events.
    if (!garde || !lus)
        co_return;
    const Json &evenements = *lus;
    auto *f = new ui::FeuilleBas(window());
    f->setObjectName(QStringLiteral("feuilleHistorique"));
    auto *titre = new QLabel(QStringLiteral("Historique du cycle"), f);
    QFont gras = titre->font();
    gras.setBold(true);
    // The size is derived from the label's own font, so the title stays a fifth larger whatever
    // the base size.
    gras.setPointSizeF(gras.pointSizeF() * 1.2);
    titre->setFont(gras);
    f->contenu()->addWidget(titre);
    auto *liste = new QListWidget(f);
    liste->setObjectName(QStringLiteral("evenements"));
    liste->setWordWrap(true);
    if (evenements.empty()) {
        auto *vide = new QLabel(QStringLiteral("Aucun événement."), f);
        vide->setObjectName(QStringLiteral("aucunEvenement"));
        f->contenu()->addWidget(vide);
    } else {
        for (const Json &e : evenements) {
            const tontine::LigneHistorique l = tontine::ligneHistorique(e, m_noms);
            auto *it = new QListWidgetItem(ui::icone(QStringLiteral("history"), theme::em(), 18),
                l.titre + QLatin1Char('\n') + l.sousTitre, liste);
            // On screen a line break separates title and detail; assistive tools get the same two
            // texts joined by a comma.
            it->setData(Qt::AccessibleTextRole, l.titre + QStringLiteral(", ") + l.sousTitre);
        }
        // Allows 48 pixels per event, as each has at least two lines, plus 8, up to 420: five
        // events give 248, and nine would give 440 and are held at 420.
        liste->setMinimumHeight(qMin(420, 48 * int(evenements.size()) + 8));
        f->contenu()->addWidget(liste);
    }
    // After the wait only the sheet is touched, and through a guarded pointer, since it may have
    // been destroyed with the window.
    QPointer<ui::FeuilleBas> feuille(f);
    co_await ui::attendre(f);
    if (feuille)
        feuille->deleteLater();
}
