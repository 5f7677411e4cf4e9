/*
 * Shows one tontine cycle and runs its daily actions. Each load replaces the cycle and its tours,
 * afficher() derives m_etat and m_noms from them and the movements, and the cards are then built
 * from those two. Contributions and payouts become movements written through enregistrer(), while
 * designations and status changes are server calls. Since a load may replace the state and the
 * widgets during any wait, the coroutines copy what they need, check that the page still exists,
 * and find buttons again by object name. m_occupe, m_versement and m_cotisations mark what is in
 * progress, so that nothing starts twice.
 */
#include "tontines/ui/tontine_page.h"
#include "platform/ui/champ_lu.h"

#include "base/montant.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "pages/demande.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "tontines/actions.h"
#include "tontines/ui/gestion_cycle_carte.h"
#include "tontines/ui/rapport_cycle_carte.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// From this width of the page's body, the current tour stands beside the
// terms and the history.
constexpr int kLargeurTourACote = 880;

// Used where the currency is already named nearby, as in the Dû and Payé columns. The rounding
// residue is removed before formatting.
QString deuxDecimales(double x)
{
    return credits::fmtd(credits::sansResidu(x), 2);
}

// Without a currency code the figure is written alone with two decimals rather than with an empty
// code beside it.
QString montantDevise(double x, const QString &devise)
{
    return devise.isEmpty() ? deuxDecimales(x) : Montant::texteDe(credits::sansResidu(x), devise, 2);
}

// For example 05/03/2025 for 5 March 2025; an invalid date gives an empty text.
QString dateJour(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The payment capture of one contribution or payout, kept alive as long as
// the dialog whose selector writes into it.
std::shared_ptr<InfoPaiement> captureDe(QDialog *d, const Json &caisses)
{
    auto p = std::make_shared<InfoPaiement>(InfoPaiement::especes());
    // The first physical box is the one preselected, whatever its type code.
    p->caisseId = tontine::premiereCaissePhysique(caisses);
    // This empty slot matters for its copy of p: the connection holds it until d is destroyed. The
    // selector writes into the object by reference, so it must remain even if the coroutine that
    // opened the dialog has ended.
    QObject::connect(d, &QObject::destroyed, [p] {});
    return p;
}

// The dialog's scrollable content: an optional text above the payment
// selector ("Reçu par" for a contribution, "Payé par" for a payout).
SelecteurPaiement *ajouterSelecteur(
    ui::DialogueSaisie *d, const QString &texte, const Json &caisses, InfoPaiement &p, bool sortie)
{
    auto *zone = new QScrollArea(d);
    zone->setObjectName(QStringLiteral("contenuPaiement"));
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *interieur = new QWidget(zone);
    auto *l = new QVBoxLayout(interieur);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    if (!texte.isEmpty()) {
        auto *t = new QLabel(texte, interieur);
        t->setObjectName(QStringLiteral("texteVersement"));
        t->setWordWrap(true);
        l->addWidget(t);
    }
    // The selector keeps ajuster and may call it later, so the area is held by a guarded pointer.
    QPointer<QScrollArea> z(zone);
    // As tall as its content, up to a height that leaves the window room;
    // beyond that the content scrolls.
    const auto ajuster = [z] {
        // The content's height plus 4, kept between 240 and 420: a hint of 300 gives 304, one of
        // 100 gives 240, one of 600 gives 420. The widget test covers a call made before
        // setWidget() below.
        if (z && z->widget())
            z->setMinimumHeight(qBound(240, z->widget()->sizeHint().height() + 4, 420));
    };
    // The selector works on p itself, not on a returned value, so p must outlive it; captureDe()
    // sees to that.
    auto *s = new SelecteurPaiement(caisses, p, sortie, ajuster, interieur);
    l->addWidget(s);
    l->addStretch(1);
    zone->setWidget(interieur);
    // Measured once here by hand, since the height can be computed only when the content is in the
    // area.
    ajuster();
    d->corps()->addWidget(zone, 1);
    return s;
}

// Enter on a focused button presses it, as Space does.
class EntreePresse : public QObject
{
public:
    using QObject::QObject;

protected:
    // Works on enabled push buttons only and leaves Enter combined with Ctrl or Alt alone. A
    // handled key is consumed; anything else continues on its normal way.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            auto *b = qobject_cast<QPushButton *>(o);
            if (b && b->isEnabled() && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                b->click();
                return true;
            }
        }
        return false;
    }
};

QPushButton *avecEntree(QPushButton *b, QObject *)
{
    // One filter per button, living with it.
    b->installEventFilter(new EntreePresse(b));
    return b;
}

QLabel *texteMuet(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(0.92));
    ui::teinter(l, theme::gris());
    return l;
}

// A table as tall as its rows: the page scrolls, not the table.
void ajusterHauteur(QTableWidget *t)
{
    t->resizeRowsToContents();
    // Every row as tall as the tallest (a row holding a button): a paid row
    // no longer shrinks beside the unpaid ones.
    int rangee = 0;
    for (int i = 0; i < t->rowCount(); ++i)
        rangee = std::max(rangee, t->rowHeight(i));
    // Header, both frame edges, then every row. With a header of 30, a frame of 1 and three rows
    // of 36, the height is 30 + 2 + 108 = 140.
    int h = t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth();
    for (int i = 0; i < t->rowCount(); ++i) {
        t->setRowHeight(i, rangee);
        h += rangee;
    }
    // The height is fixed and nouvelleTable() turns the vertical scroll bar off, so call this
    // after the last row and button are in place; a row that grew later would be cut off.
    t->setFixedHeight(h);
}

// Common base of the two tables of the page. The first column takes the free width and the others
// fit their content; historique() changes that to favour the beneficiary's name.
QTableWidget *nouvelleTable(int lignes, const QStringList &entetes, QWidget *parent)
{
    auto *t = new QTableWidget(lignes, int(entetes.size()), parent);
    t->setHorizontalHeaderLabels(entetes);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab goes from button to button inside the table.
    t->setFocusPolicy(Qt::NoFocus);
    t->setShowGrid(false);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return t;
}

// A column of buttons (a payment, a proof) shows only when a row holds
// one: without any it would stand blank at the table's end.
void masquerColonneVide(QTableWidget *t, int colonne)
{
    // Looks at cell widgets, not at items, and stops at the first one found. It therefore has to
    // run after the buttons have been placed.
    bool vide = true;
    for (int i = 0; i < t->rowCount() && vide; ++i)
        vide = !t->cellWidget(i, colonne);
    t->setColumnHidden(colonne, vide);
}

QTableWidgetItem *cellule(const QString &t, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *i = new QTableWidgetItem(t);
    i->setTextAlignment(a);
    return i;
}

} // namespace

namespace {
// The currencies are loaded with the page: a bid is read at its cycle
// currency's decimals (none in RWF), never at a default of two.
PageOrg::Options optionsTontine()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}
} // namespace

// The title is read from cycle before m_cycle takes it over: base classes are initialised before
// members, so the move comes last. A cycle without a name gets a general title.
TontinePage::TontinePage(Json org, Json cycle, QWidget *parent)
    : PageOrg(std::move(org),
        json::valeurTexte(cycle, "nom").isEmpty() ? QStringLiteral("Tontine") : json::valeurTexte(cycle, "nom"),
        optionsTontine(), parent),
      m_cycle(std::move(cycle))
{
    setObjectName(QStringLiteral("TontinePage"));
}

// The waiting part changes nothing in the page; it returns a function that installs the cycle and
// its tours together. The page thus never holds a new cycle beside old tours during the wait.
QCoro::Task<std::function<void()>> TontinePage::chargerPlus()
{
    QPointer<TontinePage> garde(this);
    auto t = tontine::chargerTontines(orgId());
    tontine::Chargement c = co_await std::move(t);
    co_return [garde, c]() {
        // The function may be called after the page has gone, so it checks again for itself.
        if (!garde)
            return;
        // The cycle is found again by id in the fresh list. If it is not there, the page keeps the
        // row it had, and the tours are replaced all the same.
        const QString id = json::valeurTexte(garde->m_cycle, "id");
        for (const Json &ligne : c.tontines)
            if (json::valeurTexte(ligne, "id") == id) {
                garde->m_cycle = ligne;
                break;
            }
        garde->m_tours = c.tours;
    };
}

// Only a failure gets the prefix; other states, such as loading, keep their text as given.
void TontinePage::afficherEtat(const QString &texte, bool echec)
{
    PageOrg::afficherEtat(echec ? QStringLiteral("Tontine indisponible : ") + texte : texte, echec);
}

void TontinePage::afficher(const DonneesOrg &d)
{
    // These two come first: the card builders below take the state and the names from the members
    // and not from d.
    m_etat = tontine::etatTontine(m_cycle, m_tours, d.mouvements());
    m_noms = tontine::nomsMembres(d.membres());
    // A refresh that shows the lost designation's tour with its beneficiary
    // tells its outcome: the next designation is a new request.
    if (const std::optional<requetes::Demande> attente = designationEnAttente();
        attente && tontine::designationFaite(tontine::depuisChoix(attente->choix), m_etat))
        requetes::connue(*attente);
    const QString statut = json::valeurTexte(m_cycle, "statut");
    // The third right, the one for contributions, is passed as false because this result serves
    // only the management card and the status button. tourCourant() asks again with the real right
    // for its own buttons.
    const auto c =
        tontine::controles(statut, tontine::peutDesigner(org()), false, equipe::peut(org(), QStringLiteral("caisse")));

    auto *colonnes = new QWidget(contenu());
    colonnes->setObjectName(QStringLiteral("colonnes"));
    // The direction given here is provisional; disposer() at the end sets it from the width.
    m_colonnes = new QBoxLayout(QBoxLayout::TopToBottom, colonnes);
    m_colonnes->setContentsMargins(0, 0, 0, 0);
    m_colonnes->setSpacing(16);
    auto *gauche = new QWidget(colonnes);
    gauche->setObjectName(QStringLiteral("gauche"));
    auto *lg = new QVBoxLayout(gauche);
    lg->setContentsMargins(0, 0, 0, 0);
    auto *droite = new QWidget(colonnes);
    droite->setObjectName(QStringLiteral("droite"));
    auto *ld = new QVBoxLayout(droite);
    ld->setContentsMargins(0, 0, 0, 0);

    // The order in this column matters: the terms first, then the risks if there are some, then
    // the history. disposer() counts on it when it inserts the current tour.
    lg->addWidget(carteConditions(d));

    const QStringList risques = m_etat.risques();
    if (!risques.isEmpty())
        lg->addWidget(carteRisques(risques, gauche));

    // A null result means that no tour is open, and the card saying the cycle is finished takes
    // its place.
    if (const TourTontine *tour = m_etat.enCours())
        ld->addWidget(tourCourant(*tour));
    else
        ld->addWidget(carteTerminee(droite));
    ld->addStretch(1);

    lg->addWidget(historique());
    // The places of the cycle's report and of its management card.
    lg->addWidget(new RapportCycleCarte(org(), m_etat, m_noms, gauche));
    if (c.gestion) {
        // The callback is handed to the card, whose procedures wait for the server, so it holds
        // the page weakly and does nothing once the page is gone.
        QPointer<TontinePage> page(this);
        lg->addWidget(new GestionCycleCarte(
            m_etat, m_noms, d.membres(),
            [page] {
                if (page)
                    page->recharger();
            },
            gauche));
    }
    // An empty label means that no status change is offered here, so no button is made.
    if (!c.boutonStatut.isEmpty())
        lg->addWidget(boutonStatut(c, gauche), 0, Qt::AlignLeft);
    lg->addStretch(1);

    // The stretches give the left column two parts of the width and the current tour three.
    m_colonnes->addWidget(gauche, 2);
    m_colonnes->addWidget(droite, 3);
    corps()->addWidget(colonnes);
    corps()->addStretch(1);
    // Has to come last: it looks up the columns and the members' table by name, so they must
    // exist.
    disposer();
}

// The members who have had the pot and still owe on this tour.
QWidget *TontinePage::carteRisques(const QStringList &risques, QWidget *parent)
{
    QStringList noms;
    for (const QString &m : risques)
        noms << tontine::nomOuId(m_noms, m);
    // The verb is used twice in the sentence: one name gives "a déjà reçu … et n'a pas", several
    // give "ont déjà reçu … et n'ont pas".
    const QString verbe = risques.size() == 1 ? QStringLiteral("a") : QStringLiteral("ont");
    auto *alerte = new ui::Carte(parent);
    // disposer() looks for this name to know whether the card is there, so the two must change
    // together.
    alerte->setObjectName(QStringLiteral("risques"));
    alerte->setStyleSheet(QStringLiteral("background-color: %1;").arg(theme::couleurFondAlerte().name()));
    auto *la = new QVBoxLayout(alerte);
    auto *t = new QLabel(QStringLiteral("À surveiller : ") + noms.join(QStringLiteral(", ")) + QLatin1Char(' ') + verbe
            + QStringLiteral(" déjà reçu la cagnotte et n'") + verbe + QStringLiteral(" pas encore cotisé à ce tour."),
        alerte);
    t->setWordWrap(true);
    la->addWidget(t);
    return alerte;
}

QWidget *TontinePage::carteTerminee(QWidget *parent)
{
    auto *fin = new ui::Carte(parent);
    auto *lf = new QVBoxLayout(fin);
    auto *t = new QLabel(QStringLiteral("Tous les tours sont versés. Tontine terminée."), fin);
    t->setObjectName(QStringLiteral("termine"));
    t->setWordWrap(true);
    ui::teinter(t, theme::em());
    lf->addWidget(t);
    return fin;
}

QWidget *TontinePage::boutonStatut(const tontine::Controles &c, QWidget *parent)
{
    auto *b = new ui::BoutonTexte(c.boutonStatut, parent,
        c.statutVise == QLatin1String("suspendue") ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    b->setObjectName(QStringLiteral("statut"));
    avecEntree(b, this);
    // Copied for the click handler, because c is a local of afficher() and is gone by the time the
    // button is pressed.
    const QString vise = c.statutVise;
    connect(b, &QPushButton::clicked, this, [this, vise] { changerStatut(vise); });
    return b;
}

void TontinePage::resizeEvent(QResizeEvent *e)
{
    PageOrg::resizeEvent(e);
    disposer();
}

// Wide: the terms and the history on the left, the current tour on the
// right. Narrow: the current tour right under the terms, as on a phone.
void TontinePage::disposer()
{
    // A resize can arrive before the first load has built the columns.
    if (!m_colonnes)
        return;
    QWidget *colonnes = m_colonnes->parentWidget();
    auto *gauche = colonnes->findChild<QWidget *>(QStringLiteral("gauche"), Qt::FindDirectChildrenOnly);
    auto *droite = colonnes->findChild<QWidget *>(QStringLiteral("droite"), Qt::FindDirectChildrenOnly);
    if (!gauche || !droite)
        return;
    const bool large = contenu()->width() >= kLargeurTourACote;
    // In the smallest window the member's name keeps its room: the due and
    // the paid amounts give way (the rest tells what counts).
    if (auto *table = findChild<QTableWidget *>(QStringLiteral("membresTour"))) {
        const bool etroit = contenu()->width() < 600;
        table->setColumnHidden(1, etroit);
        table->setColumnHidden(2, etroit);
    }
    m_colonnes->setDirection(large ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Narrow: the tour comes after the terms and the risks, before the history.
    auto *lg = static_cast<QVBoxLayout *>(gauche->layout());
    const int position = lg->indexOf(droite);
    if (large && position >= 0) {
        lg->removeWidget(droite);
        droite->setParent(colonnes);
        m_colonnes->addWidget(droite, 3);
        droite->show();
    } else if (!large && position < 0) {
        m_colonnes->removeWidget(droite);
        // The position in the left column just after the terms (1), or after the risks card when
        // there is one (2).
        const int apres = gauche->findChild<QWidget *>(QStringLiteral("risques")) ? 2 : 1;
        lg->insertWidget(apres, droite);
        droite->show();
    }
}

QWidget *TontinePage::carteConditions(const DonneesOrg &)
{
    const QString devise = m_etat.devise();
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("conditions"));
    auto *l = new QVBoxLayout(carte);
    auto *montant = new QLabel(montantDevise(m_etat.montant(), devise)
            + QStringLiteral(" par main et par tour · cagnotte ") + montantDevise(m_etat.attenduParTour(), devise),
        carte);
    montant->setWordWrap(true);
    montant->setFont(ui::police(1.05, QFont::Bold));
    ui::teinter(montant, theme::em());
    l->addWidget(montant);
    // Members are people, participants are hands, and a member with several hands counts once in
    // the first and several times in the second. Three members of whom one has two hands give 3
    // members and 4 hands, hence 4 tours.
    l->addWidget(new QLabel(QString::number(m_etat.membres().size()) + QStringLiteral(" membres · ")
            + QString::number(m_etat.participants().size()) + QStringLiteral(" mains (tours) · ")
            + tontine::libelle(tontine::libellesFrequence(), json::valeurTexte(m_cycle, "frequence"))
            + QStringLiteral(" · ")
            + tontine::libelle(tontine::libellesModeOrdre(), json::valeurTexte(m_cycle, "mode_ordre")),
        carte));
    // The label was created inside the call above, so it is fetched back as the last item of the
    // layout to let it wrap.
    static_cast<QLabel *>(l->itemAt(l->count() - 1)->widget())->setWordWrap(true);
    const QString statut = json::valeurTexte(m_cycle, "statut");
    // Any status other than terminee or active is shown as suspended, an unknown one included.
    l->addWidget(texteMuet(QStringLiteral("Début : ") + credits::dateFr(json::champ(m_cycle, "date_debut"))
            + QStringLiteral(" · ")
            + (statut == QLatin1String("terminee")      ? QStringLiteral("terminée")
                    : statut == QLatin1String("active") ? QStringLiteral("active")
                                                        : QStringLiteral("suspendue")),
        carte));
    const double penalite = regles::_d(json::champ(m_cycle, "penalite_retard"));
    if (penalite > 0)
        l->addWidget(
            texteMuet(QStringLiteral("Pénalité de retard prévue : ") + montantDevise(penalite, devise), carte));
    // The net pot is what a full tour brings less the fee: 100,000 expected with a fee of 2,000
    // gives 98,000. Without a fee the line is left out, since gross and net are equal.
    if (m_etat.frais() > 0)
        l->addWidget(texteMuet(QStringLiteral("Frais par tour : ") + montantDevise(m_etat.frais(), devise)
                + QStringLiteral(" · cagnotte nette ")
                + montantDevise(m_etat.attenduParTour() - m_etat.frais(), devise),
            carte));
    // The rules may be absent or not be an object. Only the keys known to libellesRegles are
    // shown, in its order, and those without text are skipped.
    const Json *regles = json::trouver(m_cycle, "regles");
    if (regles && regles->is_object())
        for (const auto &[cle, libelle] : tontine::libellesRegles()) {
            const QString valeur = json::valeurTexte(*regles, u8(cle));
            if (!valeur.isEmpty())
                l->addWidget(texteMuet(libelle + QStringLiteral(" : ") + valeur, carte));
        }
    return carte;
}

QWidget *TontinePage::tourCourant(const TourTontine &tour)
{
    const QString devise = m_etat.devise();
    const QString statut = json::valeurTexte(m_cycle, "statut");
    // Here all the rights are needed: they decide on the buttons for designating, contributing and
    // paying out. The result is passed on to the two builders below.
    const auto c = tontine::controles(statut, tontine::peutDesigner(org()),
        equipe::peut(org(), QStringLiteral("epargne")), equipe::peut(org(), QStringLiteral("caisse")));
    auto *bloc = new QWidget(contenu());
    bloc->setObjectName(QStringLiteral("tourCourant"));
    auto *l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);

    auto *titre = new QLabel(QStringLiteral("Tour ") + QString::number(tour.numero) + QStringLiteral(" sur ")
            + QString::number(m_etat.participants().size()) + QStringLiteral(" · prévu le ")
            + dateJour(m_etat.datePrevue(tour.numero)),
        bloc);
    titre->setObjectName(QStringLiteral("titreTour"));
    titre->setFont(ui::police(1.15, QFont::Bold));
    titre->setWordWrap(true);
    l->addWidget(titre);
    l->addWidget(carteBeneficiaire(tour, c, bloc));
    l->addWidget(tableMembresTour(tour, c, bloc));

    const double net = tour.aVerser();
    // The payout button needs a beneficiary, an amount above the kZero tolerance and the right to
    // pay. The tolerance keeps a rounding remainder from offering a payout of nothing.
    if (tour.beneficiaireId && net > tontine::kZero && c.verser) {
        auto *b = new ui::BoutonPlein(
            QStringLiteral("Verser ") + montantDevise(net, devise) + QStringLiteral(" au bénéficiaire"), bloc);
        b->setObjectName(QStringLiteral("verser"));
        b->setIcon(ui::icone(QStringLiteral("payments"), theme::blanc(), 20));
        // The page can be rebuilt while a payout is under way; the new button then starts
        // disabled.
        b->setEnabled(!m_versement);
        avecEntree(b, this);
        connect(b, &QPushButton::clicked, this, [this] { verser(); });
        l->addWidget(b, 0, Qt::AlignLeft);
    }
    return bloc;
}

// The tour's beneficiary, what is collected, and the designation button.
QWidget *TontinePage::carteBeneficiaire(const TourTontine &tour, const tontine::Controles &c, QWidget *bloc)
{
    const QString devise = m_etat.devise();
    auto *carte = new ui::Carte(bloc);
    carte->setObjectName(QStringLiteral("beneficiaire"));
    auto *lc = new QHBoxLayout(carte);
    auto *trophee = new QLabel(carte);
    trophee->setPixmap(ui::imageIcone(QStringLiteral("emoji_events"), theme::dore(), 28));
    lc->addWidget(trophee, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    auto *nom = new QLabel(tour.beneficiaireId
            ? QStringLiteral("Bénéficiaire : ") + tontine::nomOuId(m_noms, *tour.beneficiaireId)
            : QStringLiteral("Bénéficiaire pas encore désigné"),
        carte);
    nom->setFont(ui::police(1.0, QFont::DemiBold));
    nom->setWordWrap(true);
    QString sous = QStringLiteral("Collecté : ") + deuxDecimales(tour.collecte()) + QStringLiteral(" sur ")
        + montantDevise(m_etat.attenduParTour(), devise);
    // The bid and the fee are added only when they are above zero, so an ordinary tour shows just
    // the amount collected.
    if (tour.enchere > 0)
        sous += QStringLiteral(" · enchère ") + deuxDecimales(tour.enchere);
    if (tour.frais > 0)
        sous += QStringLiteral(" · frais ") + deuxDecimales(tour.frais);
    auto *collecte = new QLabel(sous, carte);
    collecte->setObjectName(QStringLiteral("collecte"));
    collecte->setWordWrap(true);
    ui::teinter(collecte, theme::gris());
    textes->addWidget(nom);
    textes->addWidget(collecte);
    lc->addLayout(textes, 1);
    // Once a beneficiary is set, or without the right to designate, neither the note nor the
    // button appears.
    if (!tour.beneficiaireId && c.designer) {
        const QString mode = json::valeurTexte(m_cycle, "mode_ordre");
        // A designation sent earlier whose answer never came. The card then says so and the button
        // offers to send it again, which designer() does with the choices kept in the request.
        const std::optional<requetes::Demande> attente = designationEnAttente();
        if (attente) {
            auto *note = new QLabel(
                tontine::noteDesignationEnAttente(attente->le, tontine::depuisChoix(attente->choix).tour), carte);
            note->setObjectName(QStringLiteral("designationEnAttente"));
            note->setWordWrap(true);
            textes->addWidget(note);
        }
        auto *b = new ui::BoutonPlein(
            attente ? QStringLiteral("Renvoyer la désignation") : tontine::libelleDesignation(mode), carte);
        b->setObjectName(QStringLiteral("designer"));
        // Off while a designation waits for its answer, including when the card is rebuilt during
        // that wait; envoyerDesignation() finds the button by its name to turn it back on.
        b->setEnabled(!m_occupe);
        avecEntree(b, this);
        connect(b, &QPushButton::clicked, this, [this] { designer(); });
        lc->addWidget(b, 0, Qt::AlignVCenter);
    }
    return carte;
}

// The members and what each still owes on this tour.
QTableWidget *TontinePage::tableMembresTour(const TourTontine &tour, const tontine::Controles &c, QWidget *bloc)
{
    const QString devise = m_etat.devise();
    const QStringList membres = m_etat.membres();
    auto *table = nouvelleTable(int(membres.size()),
        {QStringLiteral("Membre"), QStringLiteral("Dû"), QStringLiteral("Payé"), QStringLiteral("Reste"), QString()},
        bloc);
    table->setObjectName(QStringLiteral("membresTour"));
    const QStringList risques = m_etat.risques();
    for (int i = 0; i < membres.size(); ++i) {
        const QString &m = membres.at(i);
        const int mains = m_etat.mains(m);
        const double reste = m_etat.reste(tour, m);
        // Compared with a tolerance: a remainder left by floating-point arithmetic must not keep a
        // member marked as owing.
        const bool paye = reste <= tontine::kZero;
        QString libelle = tontine::nomOuId(m_noms, m);
        if (mains >= 2)
            libelle += QStringLiteral(" · ") + QString::number(mains) + QStringLiteral(" mains");
        auto *item = cellule(libelle);
        // A tick for those who have paid, otherwise an empty circle, in the alert colour when the
        // member has already had the pot.
        item->setIcon(paye ? ui::icone(QStringLiteral("check_circle"), theme::em(), 20)
                           : ui::icone(QStringLiteral("radio_button_unchecked"),
                               risques.contains(m) ? theme::bord() : theme::gris(), 20));
        table->setItem(i, 0, item);
        const Qt::Alignment droite = Qt::AlignRight | Qt::AlignVCenter;
        // The due follows the hands: with 5,000 per hand, a member with two hands owes 10,000 on
        // each tour.
        table->setItem(i, 1, cellule(deuxDecimales(m_etat.montant() * mains), droite));
        table->setItem(i, 2, cellule(deuxDecimales(tour.cotise(m)), droite));
        table->setItem(i, 3, cellule(paye ? QStringLiteral("A cotisé") : montantDevise(reste, devise), droite));
        if (!paye && c.cotiser) {
            auto *b = new ui::BoutonTexte(QStringLiteral("Cotiser"), table);
            b->setObjectName(QStringLiteral("cotiser_") + m);
            b->setAccessibleName(QStringLiteral("Cotiser pour ") + libelle);
            // A contribution still in progress keeps its button off through a rebuild; cotiser()
            // removes the member from the set when it ends.
            b->setEnabled(!m_cotisations.contains(m));
            avecEntree(b, this);
            connect(b, &QPushButton::clicked, this, [this, m, b] {
                // Turned off at once, before any check. cotiser() gives the button back when a
                // right is missing, the dialog is dismissed or the recording fails.
                b->setEnabled(false);
                cotiser(m);
            });
            table->setCellWidget(i, 4, b);
        }
    }
    // Both helpers come after the loop: the first looks for buttons in the column, the second
    // measures the finished rows.
    masquerColonneVide(table, 4);
    ajusterHauteur(table);
    return table;
}

QWidget *TontinePage::historique()
{
    const QString devise = m_etat.devise();
    auto *bloc = new QWidget(contenu());
    bloc->setObjectName(QStringLiteral("historique"));
    auto *l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 8, 0, 0);
    auto *titre = new QLabel(QStringLiteral("Historique des tours"), bloc);
    titre->setFont(ui::police(1.0, QFont::Bold));
    l->addWidget(titre);
    // Pointers into m_etat.tours, good only while this method runs, since the next load replaces
    // the state. They are not kept beyond it: the handlers below capture the number of the tour.
    QList<const TourTontine *> tours;
    for (const TourTontine &t : m_etat.tours)
        if (t.beneficiaireId)
            tours << &t;
    // With no designated tour yet, only the title stands, without an empty table.
    if (tours.isEmpty())
        return bloc;
    auto *table = nouvelleTable(int(tours.size()),
        {QStringLiteral("Tour"), QStringLiteral("Bénéficiaire"), QStringLiteral("Versé"), QStringLiteral("Preuve")},
        bloc);
    table->setObjectName(QStringLiteral("tableHistorique"));
    // The tour number needs little room here, so the stretch moves from the first column to the
    // beneficiary's name.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < tours.size(); ++i) {
        const TourTontine &t = *tours.at(i);
        table->setItem(i, 0, cellule(QString::number(t.numero), Qt::AlignCenter));
        // A participant no longer in the member list has an empty title here.
        table->setItem(i, 1, cellule(m_noms.value(*t.beneficiaireId)));
        QString verse = QStringLiteral("Pas encore versé");
        if (t.verse) {
            verse = QStringLiteral("Versé : ") + montantDevise(t.montantVerse, devise);
            if (t.enchere > 0)
                verse += QStringLiteral(" (enchère ") + deuxDecimales(t.enchere) + QLatin1Char(')');
        }
        table->setItem(i, 2, cellule(verse));
        // A proof exists only for a pot that was paid. If none of the tours has been paid, the
        // whole column is hidden below.
        if (t.verse) {
            auto *b = new QPushButton(table);
            b->setObjectName(QStringLiteral("preuve_") + QString::number(t.numero));
            b->setIcon(ui::icone(QStringLiteral("receipt_long"), theme::em(), 20));
            b->setToolTip(QStringLiteral("Preuve de distribution"));
            b->setAccessibleName(QStringLiteral("Preuve de distribution du tour ") + QString::number(t.numero));
            b->setFlat(true);
            avecEntree(b, this);
            // The number and not the tour: the tour object may have been replaced by the time of
            // the click, and partagerPreuve() looks it up again in the present state.
            const int numero = t.numero;
            connect(b, &QPushButton::clicked, this, [this, numero] { partagerPreuve(numero); });
            table->setCellWidget(i, 3, b);
        }
    }
    masquerColonneVide(table, 3);
    ajusterHauteur(table);
    l->addWidget(table);
    return bloc;
}

QCoro::Task<> TontinePage::partagerPreuve(int numero)
{
    // Tours are numbered from 1 and stored from 0, so tour 12 is read at index 11. The bounds are
    // checked because the state may have changed since the button was made.
    if (numero < 1 || numero > m_etat.tours.size())
        co_return;
    const DocNuvra doc = tontine::preuveDistribution(org(), m_etat, m_etat.tours.at(numero - 1), m_noms);
    auto t = recu::partagerDoc(this, doc);
    co_await std::move(t);
}

// Sends the cycle's id and the status aimed at, the one carried by the button when it was built.
QCoro::Task<> TontinePage::changerStatut(QString statut)
{
    Json p = Json::object();
    p["p_tontine"] = json::champ(m_cycle, "id");
    p["p_statut"] = u8(statut);
    auto t = appeler(QStringLiteral("changer_statut_tontine"), std::move(p), 20);
    co_await std::move(t);
}

// Three paths lead to envoyerDesignation(): a lost request sent again with its kept parameters, a
// dialog for the priority and auction modes, or a direct send for modes where nobody is chosen by
// hand.
QCoro::Task<> TontinePage::designer()
{
    if (m_occupe)
        co_return;
    const QString mode = json::valeurTexte(m_cycle, "mode_ordre");
    const std::optional<requetes::Demande> attente = designationEnAttente();
    tontine::ChoixDesignation choix = attente ? tontine::depuisChoix(attente->choix) : tontine::ChoixDesignation{};
    // The lost one sent again as it was: what this run kept, or the
    // parameters of a mode that chooses nobody.
    if (attente) {
        // When the parameters were kept, they go out unchanged and no dialog opens. When they were
        // not, the code goes on below, and the dialog opens with the choices of the lost request
        // already checked.
        if (const std::optional<Json> identite = requetes::identiteGardee(*attente)) {
            auto envoi = envoyerDesignation(mode, *identite, choix);
            co_await std::move(envoi);
            co_return;
        }
    }
    const TourTontine *courant = m_etat.enCours();
    // A new designation takes the number of the current tour, or 0 if there is none. A lost one
    // keeps the number it was made for, which may differ by now.
    if (!attente)
        choix.tour = courant ? courant->numero : 0;
    double enchere = 0;
    if (mode == QLatin1String("priorite") || mode == QLatin1String("enchere")) {
        QPointer<TontinePage> garde(this);
        auto dialogue = dialogueDesignation(mode, choix);
        const std::optional<std::pair<tontine::ChoixDesignation, double>> lu = co_await std::move(dialogue);
        // Nothing comes back when the dialog was dismissed or could not be offered; nothing is
        // sent then.
        if (!garde || !lu)
            co_return;
        choix = lu->first;
        enchere = lu->second;
    }
    // For modes without a dialog, the bid stays 0 and a new choice has neither member nor
    // decision.
    auto envoi = envoyerDesignation(mode,
        tontine::parametresDesignation(json::valeurTexte(m_cycle, "id"), choix.membre, enchere, choix.decision), choix);
    co_await std::move(envoi);
}

// The priority or auction dialog, holding the choices given (those of a
// lost request): the member, the decision and the bid read, or nothing.
QCoro::Task<std::optional<std::pair<tontine::ChoixDesignation, double>>> TontinePage::dialogueDesignation(
    QString mode, tontine::ChoixDesignation choix)
{
    QPointer<TontinePage> garde(this);
    // A copy, since the page may load a new state while the decisions or the dialog are awaited;
    // the members, the currency and the note all come from this one.
    const EtatTontine etat = m_etat;
    const bool priorite = mode == QLatin1String("priorite");
    Json decisions = Json::array();
    if (priorite) {
        auto lecture = tontine::decisionsAdoptees(orgId());
        decisions = co_await std::move(lecture);
        if (!garde)
            co_return std::nullopt;
        // A priority must rest on an adopted decision. Without one the user is told and no dialog
        // opens, since it could not be validated.
        if (decisions.empty()) {
            appli::msg(this, tontine::kSansDecision);
            co_return std::nullopt;
        }
    }
    auto *d = new ui::DialogueSaisie(this,
        priorite ? QStringLiteral("Priorité votée") : QStringLiteral("Résultat de l'enchère"),
        priorite ? QString() : QStringLiteral("Qui a gagné l'enchère en réunion ?"), QStringLiteral("Valider"));
    d->setObjectName(priorite ? QStringLiteral("dialoguePriorite") : QStringLiteral("dialogueEnchere"));
    d->setMinimumWidth(420);
    auto *groupeMembres = choixMembresOfferts(d, tontine::membresOfferts(etat), priorite);
    // Created in both modes. In an auction it stays empty, so checkedButton() gives null and the
    // decision stays unset.
    auto *groupeDecisions = new QButtonGroup(d);
    QLineEdit *champ = nullptr;
    if (priorite)
        listeDecisions(d, groupeDecisions, decisions, etat);
    else
        champ = champEnchere(d, etat.devise());
    // The dialog's check reads the bid through the field's currency check
    // first (the cycle's decimals), then adds the dialog's own rule; what
    // it read is what is sent, never the field read again once closed.
    std::function<std::optional<QString>()> verifierChamp;
    if (champ) {
        const QString devise = etat.devise();
        const int decimales = devisesChargees() ? devises().decimalesDe(devise) : 2;
        ui::ChampLu *lu = ui::lireChamp(champ, [devise, decimales](const QString &t) {
            return tontine::lectureEnchere(t, devise, decimales);
        })->raisonSousLeChamp();
        verifierChamp = ui::ChampLu::verificationDialogue({lu});
    }
    // Carries the result from the check to the coroutine. It is shared because the check belongs
    // to the dialog, which is deleted later than this function may end.
    auto lu = std::make_shared<std::optional<std::pair<tontine::ChoixDesignation, double>>>();
    // Runs when the user validates. A returned sentence is a refusal; the order is the bid field
    // first, then the missing member or decision. The result is written only when both pass.
    d->definirVerification([verifierChamp, champ, groupeMembres, groupeDecisions, priorite, choix, lu,
                               devise = etat.devise(), this]() -> std::optional<QString> {
        if (verifierChamp)
            if (std::optional<QString> refus = verifierChamp())
                return refus;
        // Starts from the choice received to keep its tour number. The member and the decision are
        // cleared and read again from the buttons, so an earlier choice that is no longer checked
        // cannot slip through.
        tontine::ChoixDesignation c = choix;
        c.membre.reset();
        c.decision.reset();
        if (auto *b = groupeMembres->checkedButton())
            c.membre = b->property("membre").toString();
        if (auto *b = groupeDecisions->checkedButton())
            c.decision = b->property("decision").toString();
        if (std::optional<QString> refus =
                tontine::refusDesignation(priorite, c.membre.has_value(), c.decision.has_value()))
            return refus;
        const int decimales = devisesChargees() ? devises().decimalesDe(devise) : 2;
        *lu = std::make_pair(c, champ ? tontine::lireEnchere(champ->text(), devise, decimales) : 0.0);
        return std::nullopt;
    });
    cocherChoix(d, choix);
    const int r = co_await ui::attendre(d);
    // The dialog is a child of the page and goes with it, so the page is checked before d is
    // touched.
    if (!garde)
        co_return std::nullopt;
    d->deleteLater();
    if (r != QDialog::Accepted || !*lu)
        co_return std::nullopt;
    co_return **lu;
}

// The member and the decision of a lost request checked again.
void TontinePage::cocherChoix(ui::DialogueSaisie *d, const tontine::ChoixDesignation &choix)
{
    // The buttons are found by the names given in choixMembresOfferts() and listeDecisions(). If
    // the member or decision is no longer offered, nothing is checked and the user has to choose
    // again.
    if (choix.membre)
        if (auto *r = d->findChild<QRadioButton *>(QStringLiteral("membre_") + *choix.membre))
            r->setChecked(true);
    if (choix.decision)
        if (auto *r = d->findChild<QRadioButton *>(QStringLiteral("decision_") + *choix.decision))
            r->setChecked(true);
}

// Looked up by operation and cycle id, so a lost designation of another cycle does not show up
// here.
std::optional<requetes::Demande> TontinePage::designationEnAttente() const
{
    return requetes::enAttente(tontine::kDesignation, json::valeurTexte(m_cycle, "id"));
}

// The members the tour may go to, one radio button each.
QButtonGroup *TontinePage::choixMembresOfferts(ui::DialogueSaisie *d, const QStringList &offerts, bool priorite)
{
    if (priorite) {
        auto *h = new QLabel(QStringLiteral("Membre prioritaire"), d);
        h->setProperty("role", "entete");
        d->corps()->addWidget(h);
    }
    // The members need a group of their own: radio buttons with the same parent otherwise exclude
    // one another, and choosing a decision would uncheck the member.
    auto *groupeMembres = new QButtonGroup(d);
    for (const QString &m : offerts) {
        auto *r = new QRadioButton(tontine::nomOuId(m_noms, m), d);
        r->setObjectName(QStringLiteral("membre_") + m);
        // The property carries the id that the dialog's check reads; the object name serves
        // cocherChoix() to find the button.
        r->setProperty("membre", m);
        groupeMembres->addButton(r);
        d->corps()->addWidget(r);
    }
    return groupeMembres;
}

// The adopted decisions that may back a priority, one radio button each.
void TontinePage::listeDecisions(
    ui::DialogueSaisie *d, QButtonGroup *groupe, const Json &decisions, const EtatTontine &etat)
{
    d->corps()->addSpacing(8);
    auto *h = new QLabel(QStringLiteral("Décision de l'assemblée"), d);
    h->setProperty("role", "entete");
    d->corps()->addWidget(h);
    for (const Json &x : decisions) {
        QString question = json::valeurTexte(x, "question");
        const QString titre = QStringLiteral("N° ") + json::valeurTexte(x, "numero") + QStringLiteral(" · ") + question;
        // A long question is cut to 720 pixels so that it does not widen the dialog; the tooltip
        // keeps it whole.
        auto *r = new QRadioButton(d->fontMetrics().elidedText(titre, Qt::ElideRight, 2 * 360), d);
        r->setToolTip(titre);
        r->setObjectName(QStringLiteral("decision_") + json::valeurTexte(x, "id"));
        r->setProperty("decision", json::valeurTexte(x, "id"));
        groupe->addButton(r);
        d->corps()->addWidget(r);
        auto *date = texteMuet(credits::dateFr(json::champ(x, "date_decision")), d);
        date->setContentsMargins(24, 0, 0, 0);
        d->corps()->addWidget(date);
    }
    // The reminder appears once a tour of this cycle has a beneficiary, since before that none of
    // its tours can have used a decision.
    if (std::any_of(etat.tours.cbegin(), etat.tours.cend(),
            [](const TourTontine &t) { return t.beneficiaireId.has_value(); })) {
        auto *n = texteMuet(QStringLiteral("Une décision ne sert que pour un seul tour."), d);
        n->setFont(ui::police(0.85));
        d->corps()->addWidget(n);
    }
}

QLineEdit *TontinePage::champEnchere(ui::DialogueSaisie *d, const QString &devise)
{
    // sans borne : un montant, lu avant d'enregistrer
    auto *champ = d->ajouterChamp(QStringLiteral("Montant de l'enchère (") + devise + QLatin1Char(')'));
    champ->setObjectName(QStringLiteral("enchere"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    d->corps()->addWidget(texteMuet(QStringLiteral("Retenu sur sa cagnotte ; il reste au groupe."), d));
    return champ;
}

// The designation is the server's decision: the button waits for its answer.
QCoro::Task<> TontinePage::envoyerDesignation(QString mode, Json parametres, tontine::ChoixDesignation choix)
{
    QPointer<TontinePage> garde(this);
    // Obtains the request to send. When another designation is still without an answer, the
    // question given here, with its time and tour, can be put to the user; without a request in
    // return, nothing is sent.
    auto choisie = pages::demandePour(this, tontine::kDesignation, json::valeurTexte(m_cycle, "id"), parametres,
        tontine::versChoix(choix),
        {QStringLiteral("Désignation sans réponse"), [](const requetes::Demande &attente) {
             return tontine::questionAutreDesignation(attente.le, tontine::depuisChoix(attente.choix).tour);
         }});
    const std::optional<requetes::Demande> demande = co_await std::move(choisie);
    // m_occupe is tested again because the user may have been asked something meanwhile, and
    // another designation may have started. It is set only after this point, so the returns above
    // have nothing to undo.
    if (!garde || !demande || m_occupe)
        co_return;
    m_occupe = true;
    // Found by name here and again after the answer: a reload in between may have replaced the
    // button or removed it.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("designer")))
        b->setEnabled(false);
    auto appel = appeler(*demande, std::move(parametres), 25, {},
        QStringLiteral("Désignation impossible : %1. Il faut une connexion Internet."));
    const std::optional<Json> reponse = co_await std::move(appel);
    if (!garde)
        co_return;
    m_occupe = false;
    if (auto *b = findChild<QPushButton *>(QStringLiteral("designer")))
        b->setEnabled(true);
    // An answer is put into words for the mode used. Without one, the request may still be
    // pending; the page is then rebuilt so that the card shows its note and the button to send it
    // again.
    if (reponse)
        appli::msg(this, tontine::messageDesignation(*reponse, mode));
    else if (designationEnAttente())
        recharger(); // the tour's card says the answer is unknown
}

// The common end of cotiser() and verser(): builds one movement, adds the proof if there is one,
// and hands it to empiler. True means it was accepted. echec is a sentence whose %1 takes the
// reason.
QCoro::Task<bool> TontinePage::enregistrer(
    QString type, QString membreId, int tour, std::optional<InfoPaiement> paiement, double montant, QString echec)
{
    const QString utilisateur = Local::utilisateurActuel();
    if (utilisateur.isEmpty()) {
        appli::msg(this, echec.arg(QStringLiteral("aucun compte connecté")));
        co_return false;
    }
    // The movement gets a new id, the connected user and today's date. The caller gives the type,
    // the member, the tour, the amount and, if asked, how it was paid.
    const Json ligne = tontine::ligneMouvement(org(), m_cycle, {type, membreId, tour, montant, paiement},
        horsligne::nouvelId(), utilisateur, credits::jour(credits::aujourdhui()));
    Json lignes = Json::array();
    lignes.push_back(ligne);
    Json operation = operations::mouvements(orgId(), std::move(lignes));
    // The proof, when one was attached, stands ahead of its movement, both
    // in one write.
    if (paiement)
        operation = paiement->avecPreuve(orgId(), std::move(operation));
    auto t = empiler(std::move(operation), {}, {}, echec);
    co_return co_await std::move(t);
}

// Records what a member still owes on the current tour. A dialog opens only when the group has an
// external box; otherwise the movement is recorded without payment details.
QCoro::Task<> TontinePage::cotiser(QString membreId)
{
    const TourTontine *courant = m_etat.enCours();
    if (!courant || m_cotisations.contains(membreId))
        co_return;
    // Read before any wait: courant points into m_etat, which a reload replaces, so it must not be
    // used after the dialog.
    const int numero = courant->numero;
    const QString devise = m_etat.devise();
    const double du = m_etat.reste(*courant, membreId);
    // Gives the button back, found by name because the one clicked may have been replaced by a
    // rebuild.
    const auto rendre = [this, membreId]() {
        if (auto *b = findChild<QPushButton *>(QStringLiteral("cotiser_") + membreId))
            b->setEnabled(true);
    };
    // The right comes first, then the limits for this amount and currency. The member is not yet
    // in m_cotisations, so giving the button back is enough.
    if (!equipe::verifierDroit(this, org(), QStringLiteral("epargne"))
        || !equipe::verifierLimites(this, org(), devise, du)) {
        rendre();
        co_return;
    }
    QPointer<TontinePage> garde(this);
    // From here the member counts as in progress, and each way out of the method while the page
    // exists must remove the entry, or the button would stay off at every rebuild.
    m_cotisations.insert(membreId);
    std::optional<InfoPaiement> paiement;
    const Json caisses = tontine::caissesActives(donnees().caisses());
    if (tontine::avecCaisseExterne(caisses)) {
        // The group has mobile-money or bank boxes: say which box received
        // the money, with the operator's reference and proof.
        auto *d = new ui::DialogueSaisie(this, QStringLiteral("Cotisation : ") + montantDevise(du, devise), QString(),
            QStringLiteral("Enregistrer"));
        d->setObjectName(QStringLiteral("dialogueCotisation"));
        d->setMinimumWidth(420);
        const auto capture = captureDe(d, caisses);
        ajouterSelecteur(d, QString(), caisses, *capture, false);
        const int r = co_await ui::attendre(d);
        if (!garde)
            co_return;
        // Copied before the dialog is released, since the selector writes into the shared object
        // as long as it lives.
        const InfoPaiement saisie = *capture;
        d->deleteLater();
        if (r != QDialog::Accepted) {
            m_cotisations.remove(membreId);
            rendre();
            co_return;
        }
        // Checked after the dialog has closed: a mistake in the payment details is reported,
        // nothing is recorded, and the user starts again from the button.
        if (const std::optional<QString> erreur = saisie.erreur()) {
            appli::msg(this, *erreur);
            m_cotisations.remove(membreId);
            rendre();
            co_return;
        }
        paiement = saisie;
    }
    // The due computed again: the page may have reloaded meanwhile.
    const TourTontine *maintenant = m_etat.enCours();
    // If 10,000 was due when the dialog opened and 4,000 has been recorded since, 6,000 is
    // recorded now. If the cycle has moved on to another tour, the amount is 0 and nothing is
    // written.
    const double montant = maintenant && maintenant->numero == numero ? m_etat.reste(*maintenant, membreId) : 0;
    if (montant <= tontine::kZero) {
        m_cotisations.remove(membreId);
        co_return;
    }
    auto t = enregistrer(QStringLiteral("cotisation_tontine"), membreId, numero, paiement, montant,
        QStringLiteral("Cotisation impossible : %1"));
    const bool ok = co_await std::move(t);
    if (!garde)
        co_return;
    m_cotisations.remove(membreId);
    // After a success the button is left off, so the same due is not recorded again before the
    // page is redrawn; after a failure it comes back.
    if (!ok)
        rendre();
}

// Pays the pot to the beneficiary, then offers the proof and reloads. Unlike a contribution, it
// always opens a dialog, because the box the money leaves has to be stated.
QCoro::Task<> TontinePage::verser()
{
    const TourTontine *courant = m_etat.enCours();
    if (!courant || !courant->beneficiaireId || m_versement)
        co_return;
    // The tour, the state and the names are copied, so the dialog, the movement and the proof all
    // show the same figures even if the page reloads in between.
    const TourTontine tour = *courant;
    const EtatTontine etat = m_etat;
    const QHash<QString, QString> noms = m_noms;
    const QString devise = etat.devise();
    const double net = tour.aVerser();
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse"))
        || !equipe::verifierLimites(this, org(), devise, net))
        co_return;
    QPointer<TontinePage> garde(this);
    // Set after the checks, which can still return, and cleared on each path that leaves the page
    // open.
    m_versement = true;
    const Json caisses = tontine::caissesActives(donnees().caisses());
    auto *d = new ui::DialogueSaisie(this,
        QStringLiteral("Verser la cagnotte du tour ") + QString::number(tour.numero) + QStringLiteral(" ?"), QString(),
        QStringLiteral("Verser"));
    d->setObjectName(QStringLiteral("dialogueVersement"));
    d->setMinimumWidth(440);
    const auto capture = captureDe(d, caisses);
    // The last argument marks money going out, so the selector asks who paid and not who received.
    ajouterSelecteur(d, tontine::texteVersement(etat, tour, noms.value(*tour.beneficiaireId)), caisses, *capture, true);
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return;
    const InfoPaiement p = *capture;
    d->deleteLater();
    if (r != QDialog::Accepted) {
        m_versement = false;
        co_return;
    }
    if (const std::optional<QString> erreur = p.erreur()) {
        appli::msg(this, *erreur);
        m_versement = false;
        co_return;
    }
    auto t = enregistrer(QStringLiteral("versement_tontine"), *tour.beneficiaireId, tour.numero, p, net,
        QStringLiteral("Versement impossible : %1"));
    const bool ok = co_await std::move(t);
    if (!garde)
        co_return;
    m_versement = false;
    if (!ok)
        co_return;
    // Made from the copies through tourVerse, because the page has not been reloaded yet and its
    // own state need not contain the payout.
    const DocNuvra doc = tontine::preuveDistribution(org(), etat, tontine::tourVerse(tour), noms);
    auto partage = recu::partagerDoc(this, doc, QStringLiteral("Versement enregistré. Preuve de distribution :"));
    co_await std::move(partage);
    // Comes after the share sheet, so that the page is not rebuilt underneath it.
    if (garde)
        recharger();
}
