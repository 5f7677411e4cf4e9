/*
 * Collects the terms of a new loan, checks them and queues the grant as a single write. Widgets
 * put what is typed into m_etat, and actualiser brings labels, visibility and the schedule editor
 * back in line with it, so construire can rebuild the form from that state. valider runs the
 * chain: saisieRecevable, the limit and cash questions, preparerEnregistrement, terminer,
 * apresEnregistrement. The order matters because the last two read m_enr and the other values
 * frozen by preparerEnregistrement. m_verification and then m_enregistrement keep a second grant
 * from starting meanwhile.
 */
#include "credits/ui/nouveau_credit_page.h"
#include "platform/ui/champ_lu.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "credits/credits.h"
#include "credits/produits_credit.h"
#include "credits/ui/editeur_echeancier.h"
#include "engine/credits.h"
#include "cash/reunion_periode.h"
#include "pages/messages.h"
#include "pages/sortie.h"
#include "cash/ui/paiements_ui.h"
#include "documents/ui/partage.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"
#include "team/validations.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace nc = nouveau_credit;

namespace {

// One sharing function for the whole process, handed out by reference so that definirPartage and
// partagerNc work on the same object. Being local to the function, it is built at first use and
// does not depend on the order of static initialisation.
NouveauCredit::Partage &partageNc()
{
    static NouveauCredit::Partage p;
    return p;
}

// Not a coroutine itself: it returns the task of the function it picks. As long as definirPartage
// has set nothing, the std::function is empty, tests false, and the standard document sharing is
// used.
QCoro::Task<> partagerNc(QWidget *contexte, DocNuvra doc, std::optional<QString> entete = {})
{
    if (partageNc())
        return partageNc()(contexte, std::move(doc), std::move(entete));
    return recu::partagerDoc(contexte, std::move(doc), std::move(entete));
}

PageOrg::Options optionsNc()
{
    PageOrg::Options o;
    o.devises = true;
    o.suivreSynchro = false; // what is being typed stays
    o.largeurMax = 1200;
    return o;
}

// Works on its own copy, because the constructor still reads "membre_id" from its argument after
// the base class has received the stripped version. Anything but an object comes back unchanged.
Json sansMembre(Json org)
{
    if (org.is_object())
        org.erase("membre_id");
    return org;
}

// Enter in a field moves on; it never grants the loan.
class EntreeSuivant : public QObject
{
public:
    using QObject::QObject;
    // Turns Enter into a Tab press on the same widget and swallows the original. Ctrl+Enter is let
    // through, since it is the page's shortcut for granting the loan. The Tab sent from here
    // passes this filter too, but is not an Enter key, so there is no loop.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
                // An event on the stack is enough because sendEvent delivers it before returning;
                // postEvent would need one allocated on the heap.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(o, &tab);
                return true;
            }
        }
        return false;
    }
};

ui::ChampDate *champDate(QWidget *parent, const QString &nom)
{
    auto *d = new ui::ChampDate(parent);
    d->setObjectName(nom);
    d->setMaximumDate(QDate(2100, 1, 1));
    d->setAccessibleName(nom);
    return d;
}

} // namespace

// Applies to all pages of this type, open ones included. Passing an empty function brings back the
// standard sharing.
void NouveauCredit::definirPartage(Partage p)
{
    partageNc() = std::move(p);
}

NouveauCredit::NouveauCredit(Json org, QWidget *parent)
    : PageOrg(sansMembre(org),
        regles::typeCodeDe(org) == u"credit_prive" ? QStringLiteral("Nouveau prêt") : QStringLiteral("Nouveau crédit"),
        optionsNc(), parent)
{
    setObjectName(QStringLiteral("NouveauCredit"));
    // Kept in the state until afficher runs, which reads it back before replacing the whole state
    // and hands it to depart as the preselected borrower.
    if (const QString m = json::valeurTexte(org, "membre_id"); !m.isEmpty())
        m_etat.membreChoisi = m;
    for (auto seq : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *r = new QShortcut(seq, this);
        connect(r, &QShortcut::activated, this, [this]() { valider(); });
    }
}

// The first call computes the starting state; later ones keep it, so a form drawn again still
// holds what was typed. Either way the widgets are built from m_etat and then brought up to date.
void NouveauCredit::afficher(const DonneesOrg &d)
{
    if (!m_etatPret) {
        // Stays empty when the currencies are not loaded or the list has no code. The state then
        // starts without a table, and the currency box offers m_etat.dev alone.
        std::optional<InfoDevises> table;
        if (devisesChargees() && !devises().codes.isEmpty())
            table = devises();
        const std::optional<QString> membre = m_etat.membreChoisi;
        m_etat = nc::depart(org(), d.cfg(), table, membre, credits::aujourdhui());
        m_etat.bailleursOuverts = caisse::fondsDesBailleurs(orgId());
        // Copied once the lenders' funds are filled in, so that they do not count as something the
        // user typed when saisieEnCours compares the two states.
        m_depart = m_etat;
        m_etatPret = true;
    }
    // These widgets belong to sections that construire may leave out. Cleared first, they stay
    // null when their section is not built, and actualiser tests for that instead of reaching a
    // widget of a former body.
    m_resumeProduit = nullptr;
    m_ligneFonds = nullptr;
    m_dispoPrive = nullptr;
    m_contrat = nullptr;
    m_editeur = nullptr;
    construire(d);
    actualiser();
}

// Payment entries live in m_paiement, outside the compared states, so they are asked separately.
// m_enregistrement stays true after a successful write, which makes this answer false while the
// page closes.
bool NouveauCredit::saisieEnCours() const
{
    return m_etatPret && !m_enregistrement && (nc::saisieFaite(m_depart, m_etat) || m_paiement.aSaisie());
}

// Builds a row of chips of which one at most is checked, and passes the clicked chip's code to
// choisir. The callback hangs on clicked, which setChecked does not emit, so showing the current
// value does not run it. A value absent from the list leaves all chips unchecked.
QWidget *NouveauCredit::puces(const Libelles &choix, const QString &courant, QWidget *parent,
    std::function<void(QString)> choisir, const QString &prefixe)
{
    auto *w = new QWidget(parent);
    auto *flux = new ui::Flux(w, 6);
    auto *groupe = new QButtonGroup(w);
    if (!prefixe.isEmpty())
        flux->addWidget(new QLabel(prefixe, w));
    for (const auto &[code, libelle] : choix) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, w);
        p->setObjectName(QStringLiteral("puce_") + code);
        p->setCheckable(true);
        p->setChecked(code == courant);
        groupe->addButton(p);
        flux->addWidget(p);
        // Both captures are copies, since the click comes long after this call and its loop have
        // ended.
        connect(p, &QPushButton::clicked, this, [choisir, c = code]() { choisir(c); });
    }
    return w;
}

// Lays out the two columns from m_etat. Sections fill their fields before connecting them, so
// restoring a value does not pass for a change by the user. The left column must end with the
// stretch and the right one must begin with the editor's layout, because equilibrer inserts at
// positions counted from these two.
void NouveauCredit::construire(const DonneesOrg &d)
{
    auto *filtre = new EntreeSuivant(this);
    auto *cadre = new ui::Colonnes(900, contenu());
    corps()->addWidget(cadre);
    auto *gauche = new QWidget(cadre);
    gauche->setObjectName(QStringLiteral("colonneGauche"));
    auto *g = new QVBoxLayout(gauche);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    auto *droite = new QWidget(cadre);
    droite->setObjectName(QStringLiteral("colonneDroite"));
    auto *dr = new QVBoxLayout(droite);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(8);
    cadre->ajouter(gauche);
    cadre->ajouter(droite);

    choixEmprunteur(d, gauche, g);
    if (!m_etat.produits.empty())
        choixProduit(gauche, g);
    champsMontant(filtre, gauche, g);
    if (!m_etat.bailleursOuverts.empty())
        choixFonds(gauche, g);
    champsTaux(filtre, gauche, g);
    champsDates(gauche, g);
    carteEcheanceUnique(gauche, g);
    m_plafond = ui::texte(ui::Role::Corps, QString(), gauche, theme::bord());
    m_plafond->setObjectName(QStringLiteral("plafond"));
    m_plafond->setFont(ui::police(1.0, QFont::DemiBold));
    g->addWidget(m_plafond);

    // The schedule editor, beside the form on a wide window.
    m_zoneEditeur = new QVBoxLayout;
    dr->addLayout(m_zoneEditeur);
    // The new column holds no editor yet. Without this reset, nouvelEditeur would find the version
    // unchanged after a rebuild and leave the column empty.
    m_versionEditeur = -1;
    nouvelEditeur();

    // Late payment: one block, placed under the shorter column (equilibrer).
    m_gauche = gauche;
    m_droite = droite;
    m_blocRetard = new QWidget(gauche);
    m_blocRetard->setObjectName(QStringLiteral("blocRetard"));
    auto *lr = new QVBoxLayout(m_blocRetard);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(8);
    sectionRetard(filtre, m_blocRetard, lr);
    // A first guess, made before the layouts have real sizes: with a schedule editor on the right,
    // the left column is likely the shorter. equilibrer corrects it later.
    if (m_etat.echPossible)
        g->addWidget(m_blocRetard);
    else
        dr->addWidget(m_blocRetard);

    sectionRemise(d, droite, dr);
    g->addStretch(1);
    ordreTabulation();
    equilibrerPlusTard();
}

// Gathers several requests into one run, made once control is back in the event loop, when pending
// layout changes have had a chance to settle. The page is the timer's context object, so a page
// destroyed meanwhile gets no call.
void NouveauCredit::equilibrerPlusTard()
{
    if (m_equilibrage)
        return;
    m_equilibrage = true;
    QTimer::singleShot(0, this, [this]() {
        // Cleared before the call, so that a request raised by the move itself is scheduled rather
        // than dropped.
        m_equilibrage = false;
        equilibrer();
    });
}

// Moves the late payment block under the shorter column when the columns are side by side. When
// they are stacked, heights do not matter and the block goes left if a schedule is possible, right
// otherwise.
void NouveauCredit::equilibrer()
{
    if (!m_blocRetard || !m_gauche || !m_droite)
        return;
    auto *g = static_cast<QVBoxLayout *>(m_gauche->layout());
    auto *dr = static_cast<QVBoxLayout *>(m_droite->layout());
    const bool aGaucheAvant = g->indexOf(m_blocRetard) >= 0;
    bool aGauche = m_etat.echPossible;
    // Compared in page coordinates: the right column starts further right only if the two are not
    // stacked.
    const bool coteACote = m_droite->mapTo(this, QPoint()).x() > m_gauche->mapTo(this, QPoint()).x();
    if (coteACote) {
        const int bloc = m_blocRetard->sizeHint().height();
        // The block's height is taken off the column that holds it now, so both are compared
        // without it. With a block of 300, a left column of 900 holding it counts 600; against 700
        // on the right the block stays. Had the right been 550, it would move there. A tie goes
        // left.
        const int hauteurGauche = m_gauche->sizeHint().height() - (aGaucheAvant ? bloc : 0);
        const int hauteurDroite = m_droite->sizeHint().height() - (aGaucheAvant ? 0 : bloc);
        aGauche = hauteurGauche <= hauteurDroite;
    }
    // Leaving the layouts untouched when the side is unchanged avoids a new round of layout
    // events, some of which would come back here through eventFilter.
    if (aGauche == aGaucheAvant)
        return;
    (aGaucheAvant ? g : dr)->removeWidget(m_blocRetard);
    if (aGauche)
        g->insertWidget(g->count() - 1, m_blocRetard); // above the closing stretch
    else
        dr->insertWidget(1, m_blocRetard); // under the schedule editor, above the payout
    // Qt hides a widget when its parent changes, and moving to the other column does change it.
    m_blocRetard->show();
}

// Watches without consuming: the event goes on to the base class in all cases. An editor that has
// been replaced but not yet deleted no longer equals m_editeur, so its last events are ignored.
bool NouveauCredit::eventFilter(QObject *o, QEvent *e)
{
    // A schedule editor that changes its rows or its mode changes its column's height.
    if (o == m_editeur && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize))
        equilibrerPlusTard();
    return PageOrg::eventFilter(o, e);
}

// A new width can change whether the columns stand side by side, which decides the rule equilibrer
// applies.
void NouveauCredit::resizeEvent(QResizeEvent *e)
{
    PageOrg::resizeEvent(e);
    equilibrerPlusTard();
}

void NouveauCredit::choixEmprunteur(const DonneesOrg &d, QWidget *gauche, QVBoxLayout *g)
{
    g->addWidget(ui::texte(ui::Role::PetiteNote, echeancier_ui::motMembre(org(), {.majuscule = true}), gauche));
    m_membres = new QComboBox(gauche);
    m_membres->setObjectName(QStringLiteral("membre"));
    // Editable so that typing searches the list; NoInsert keeps the typed text from becoming a new
    // entry.
    m_membres->setEditable(true);
    m_membres->setInsertPolicy(QComboBox::NoInsert);
    m_membres->lineEdit()->setPlaceholderText(QStringLiteral("Choisir un ") + echeancier_ui::motMembre(org()));
    // The blank row at index 0 stands for no borrower. findData gives -1 for an unknown id, and
    // the max with 0 below turns that into this row.
    m_membres->addItem(QString(), QString());
    for (const Json &m : d.membres())
        m_membres->addItem(json::valeurTexte(m, "numero") + QStringLiteral(". ") + json::texte(m, "nom_complet"),
            json::valeurTexte(m, "id"));
    // The default filter matches the beginning of the text, which here is the member's number;
    // matching anywhere lets a part of the name find the row too.
    m_membres->completer()->setFilterMode(Qt::MatchContains);
    m_membres->completer()->setCompletionMode(QCompleter::PopupCompletion);
    if (m_etat.membreChoisi)
        m_membres->setCurrentIndex(std::max(0, m_membres->findData(*m_etat.membreChoisi)));
    else
        m_membres->setCurrentIndex(0);
    connect(m_membres, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString id = m_membres->itemData(i).toString();
        // The blank row has an empty id, and so does an index of -1. Both become an unset
        // optional, so the rest of the page can test for a borrower with has_value alone.
        m_etat.membreChoisi = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        actualiser();
    });
    g->addWidget(m_membres);
    m_epargne = ui::texte(ui::Role::PetiteNote, QString(), gauche);
    m_epargne->setObjectName(QStringLiteral("epargne"));
    g->addWidget(m_epargne);
}

void NouveauCredit::choixProduit(QWidget *gauche, QVBoxLayout *g)
{
    g->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Produit de crédit"), gauche));
    // The empty code of the first chip matches no product in the loop below, so produit stays
    // unset and appliquerProduit receives free terms.
    Libelles choix{{QString(), QStringLiteral("Aucun (conditions libres)")}};
    for (const Json &p : m_etat.produits)
        choix << qMakePair(json::valeurTexte(p, "id"), json::texte(p, "nom"));
    const QString courant = m_etat.produitChoisi ? json::valeurTexte(*m_etat.produitChoisi, "id") : QString();
    g->addWidget(puces(choix, courant, gauche, [this](QString id) {
        std::optional<Json> produit;
        for (const Json &p : m_etat.produits)
            if (!id.isEmpty() && json::valeurTexte(p, "id") == id)
                produit = p;
        nc::appliquerProduit(m_etat, produit);
        // The fields show what the product set: the form is built again
        // once this chip's click has returned.
        QTimer::singleShot(0, this, [this]() { reconstruire(); });
    }));
    m_resumeProduit = ui::texte(ui::Role::PetiteNote, QString(), gauche, theme::em());
    g->addWidget(m_resumeProduit);
}

void NouveauCredit::champsMontant(QObject *filtre, QWidget *gauche, QVBoxLayout *g)
{
    auto *rangee = new QHBoxLayout;
    m_montant = ui::champSaisie(QStringLiteral("Montant du crédit"), gauche);
    m_montant->setObjectName(QStringLiteral("montant"));
    m_montant->setText(m_etat.champMontant);
    m_montant->installEventFilter(filtre);
    auto *colMontant = new QVBoxLayout;
    colMontant->addWidget(ui::etiqueter(m_montant, gauche));
    colMontant->addWidget(m_montant);
    rangee->addLayout(colMontant, 1);
    m_devise = new QComboBox(gauche);
    m_devise->setObjectName(QStringLiteral("devise"));
    m_devise->addItems(m_etat.infoDevises ? m_etat.infoDevises->codes : QStringList{m_etat.dev});
    m_devise->setCurrentText(m_etat.dev);
    connect(m_devise, &QComboBox::currentTextChanged, this, [this](const QString &c) {
        m_etat.dev = c;
        actualiser();
    });
    rangee->addWidget(m_devise, 0, Qt::AlignBottom);
    g->addLayout(rangee);
    // An amount no figure can hold is said under the field as it is typed.
    auto *erreurMontant = ui::texte(ui::Role::PetiteNote, QString(), gauche, theme::bord());
    erreurMontant->setObjectName(QStringLiteral("erreurMontant"));
    erreurMontant->setWordWrap(true);
    erreurMontant->hide();
    g->addWidget(erreurMontant);
    // Kept as one function because the refusal depends on the amount and on the currency, and
    // either may change last.
    const auto majErreur = [this, erreurMontant]() {
        const std::optional<QString> r = nc::refusMontant(m_etat);
        erreurMontant->setText(r.value_or(QString()));
        erreurMontant->setVisible(r.has_value());
    };
    // Qt calls slots in the order they were connected. This one comes after the handler that
    // stores the new currency, so the refusal is judged with that currency and not the former one.
    connect(m_devise, &QComboBox::currentTextChanged, erreurMontant, majErreur);
    // Framed red when left; its sentence is the line above, said as typed.
    ui::lireChamp(m_montant, [this](const QString &t) { return nc::lectureMontant(m_etat, t); });
    connect(m_montant, &QLineEdit::textChanged, this, [this, majErreur](const QString &t) {
        m_etat.champMontant = t;
        majErreur();
        // A product's fee may follow the amount, and majFraisProduit can then change the editor
        // version. Comparing it before and after means that the editor is replaced only in that
        // case; for other keystrokes actualiser passes the new capital to the existing editor,
        // which keeps its place.
        const int v = m_etat.versionEditeur;
        nc::majFraisProduit(m_etat);
        if (v != m_etat.versionEditeur)
            nouvelEditeur();
        actualiser();
    });
}

void NouveauCredit::choixFonds(QWidget *gauche, QVBoxLayout *g)
{
    g->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Financé par"), gauche));
    Libelles choix{{QString(), QStringLiteral("Caisse du groupe")}};
    for (const Json &b : m_etat.bailleursOuverts)
        choix << qMakePair(json::valeurTexte(b, "fonds_id"), QStringLiteral("Fonds · ") + json::texte(b, "nom"));
    g->addWidget(puces(choix, m_etat.fondsChoisi.value_or(QString()), gauche, [this](QString f) {
        // The group's own cash box has an empty code and is stored as an unset optional, which is
        // also what hides the fund's line in actualiser.
        m_etat.fondsChoisi = f.isEmpty() ? std::nullopt : std::optional<QString>(f);
        actualiser();
    }));
    m_ligneFonds = ui::texte(ui::Role::PetiteNote, QString(), gauche);
    g->addWidget(m_ligneFonds);
}

void NouveauCredit::champsTaux(QObject *filtre, QWidget *gauche, QVBoxLayout *g)
{
    m_taux = ui::champSaisie(QStringLiteral("Taux d'intérêt (%)"), gauche);
    m_taux->setObjectName(QStringLiteral("taux"));
    m_taux->setText(m_etat.champTaux);
    m_taux->installEventFilter(filtre);
    m_libelleTaux = ui::etiqueter(m_taux, gauche);
    g->addWidget(m_libelleTaux);
    g->addWidget(m_taux);
    m_aideTaux = ui::texte(ui::Role::PetiteNote, QString(), gauche);
    ui::lireChamp(m_taux, &nc::lectureTaux)->raisonSousLeChamp();
    g->addWidget(m_aideTaux);
    // The text must be in the state before tauxChange runs, since that function is given nothing
    // but the state; the labels are refreshed last, from the result.
    connect(m_taux, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_etat.champTaux = t;
        nc::tauxChange(m_etat);
        actualiser();
    });
    m_unites = puces(echeancier_credit::unitesTaux(), m_etat.ech.unite, gauche, [this](QString u) {
        m_etat.ech.unite = u;
        // The flag concerns the schedule as it stood under the former unit, so it does not outlive
        // the change of unit.
        m_etat.ech.modifie = false;
        actualiser();
    });
    g->addWidget(m_unites);
    m_periodicite = puces(
        nc::libellesPeriodicite(), m_etat.periodiciteChoisie, gauche,
        [this](QString p) { m_etat.periodiciteChoisie = p; }, QStringLiteral("Périodicité :"));
    g->addWidget(m_periodicite);
}

void NouveauCredit::champsDates(QWidget *gauche, QVBoxLayout *g)
{
    m_octroi = champDate(gauche, QStringLiteral("Date d'octroi"));
    m_octroi->setMinimumDate(QDate(2020, 1, 1));
    m_octroi->setDate(m_etat.dateOctroi);
    g->addWidget(new QLabel(QStringLiteral("Date d'octroi"), gauche));
    g->addWidget(m_octroi->avecRaison());
    m_blocEcheance = new QWidget(gauche);
    auto *be = new QVBoxLayout(m_blocEcheance);
    be->setContentsMargins(0, 0, 0, 0);
    be->addWidget(new QLabel(QStringLiteral("Échéance"), m_blocEcheance));
    m_echeance = champDate(m_blocEcheance, QStringLiteral("Échéance"));
    // The due date is at least one day after the grant: for a loan granted on 10 March, the
    // earliest is 11 March. The grant date's handler moves this bound along with it.
    m_echeance->setMinimumDate(m_etat.dateOctroi.addDays(1));
    m_echeance->setDate(m_etat.echeance);
    be->addWidget(m_echeance->avecRaison());
    g->addWidget(m_blocEcheance);
    // A form built again shows what its fields had refused, as typed.
    if (m_etat.octroiRefuse)
        m_octroi->saisir(m_etat.octroiRefuse->texte);
    if (m_etat.echeanceRefusee)
        m_echeance->saisir(m_etat.echeanceRefusee->texte);
    connect(m_octroi, &QDateEdit::dateChanged, this, [this](QDate jour) {
        nc::choisirDateOctroi(m_etat, jour);
        // Raising the minimum can push the displayed date forward and emit dateChanged, whose
        // handler would overwrite the due date that choisirDateOctroi has just settled. With
        // signals blocked, the field simply takes the value from the state.
        const QSignalBlocker b(m_echeance);
        m_echeance->setMinimumDate(jour.addDays(1));
        m_echeance->setDate(m_etat.echeance);
        actualiser();
    });
    connect(m_echeance, &QDateEdit::dateChanged, this, [this](QDate jour) {
        m_etat.echeance = jour;
        actualiser();
    });
    // Connected after the refused texts are put back, so restoring them does not write to the
    // state. Either field's change stores both refusals.
    for (ui::ChampDate *c : {m_octroi, m_echeance})
        connect(c, &ui::ChampDate::refusChange, this, [this]() {
            m_etat.octroiRefuse = m_octroi->refus();
            m_etat.echeanceRefusee = m_echeance->refus();
        });
}

// The dates returned by jour are not used; the calls make the fields read text still being typed.
// The refusals are copied afterwards because that reading may have changed them. Does nothing
// before the fields exist.
void NouveauCredit::lireDates()
{
    if (!m_octroi || !m_echeance)
        return;
    m_octroi->jour();
    m_echeance->jour();
    m_etat.octroiRefuse = m_octroi->refus();
    m_etat.echeanceRefusee = m_echeance->refus();
}

// Single due date: the interest card and the interest at grant.
void NouveauCredit::carteEcheanceUnique(QWidget *gauche, QVBoxLayout *g)
{
    // Built even when the loan has a schedule; actualiser shows or hides the block as a whole, so
    // a change of mode needs no new form.
    m_blocUnique = new QWidget(gauche);
    auto *bu = new QVBoxLayout(m_blocUnique);
    bu->setContentsMargins(0, 4, 0, 4);
    auto *carte = new ui::Carte(m_blocUnique);
    carte->setStyleSheet(QStringLiteral("background: %1;").arg(theme::beige().name()));
    auto *cl = new QVBoxLayout(carte);
    m_carte = new QLabel(carte);
    m_carte->setObjectName(QStringLiteral("carteInteret"));
    m_carte->setFont(ui::police(1.07));
    ui::teinter(m_carte, theme::em());
    cl->addWidget(m_carte);
    bu->addWidget(carte);
    m_interetOctroi = new QCheckBox(QStringLiteral("Intérêt payé dès la remise du crédit"), m_blocUnique);
    m_interetOctroi->setObjectName(QStringLiteral("interetOctroi"));
    m_interetOctroi->setChecked(m_etat.interetOctroi);
    connect(m_interetOctroi, &QCheckBox::toggled, this, [this](bool on) {
        m_etat.interetOctroi = on;
        actualiser();
    });
    bu->addWidget(m_interetOctroi);
    bu->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Le membre laisse l'intérêt maintenant ; il ne reste que le capital à rembourser."),
        m_blocUnique));
    g->addWidget(m_blocUnique);
}

// Everything here goes into the one widget that equilibrer moves between the columns, so a field
// added to this section must be placed in the same layout to move with it.
void NouveauCredit::sectionRetard(QObject *filtre, QWidget *cote, QVBoxLayout *lr)
{
    auto *retard = ui::texte(ui::Role::Intertitre, QStringLiteral("En cas de retard de remboursement"), cote);
    lr->addWidget(retard);
    lr->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Proposé selon les réglages de l'organisation ; modifiable pour ce crédit."), cote));
    m_tauxRetard = ui::ajouterChampEtiquete(lr, QStringLiteral("Intérêt de retard (%) par période"), cote);
    m_tauxRetard->setObjectName(QStringLiteral("tauxRetard"));
    m_tauxRetard->setText(m_etat.champTauxRetard);
    m_tauxRetard->installEventFilter(filtre);
    connect(m_tauxRetard, &QLineEdit::textChanged, this, [this](const QString &t) { m_etat.champTauxRetard = t; });
    ui::lireChamp(m_tauxRetard, &nc::lectureTauxRetard)->raisonSousLeChamp();
    lr->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Vide = même taux que le crédit · 0 = aucun"), cote));
    lr->addWidget(puces(
        nc::libellesPenalite(), m_etat.modePenalite, cote,
        [this](QString m) {
            m_etat.modePenalite = m;
            actualiser();
        },
        QStringLiteral("Pénalité :")));
    // Both penalty blocks exist whatever the mode, and actualiser shows the one that applies. A
    // value typed under one mode is still there if the user goes away from it and back.
    lr->addWidget(blocPenalitePourcentage(filtre, cote));
    lr->addWidget(blocPenaliteFixe(filtre, cote));
    m_repeter = new QCheckBox(QStringLiteral("À chaque période de retard"), cote);
    m_repeter->setChecked(m_etat.repeterPenalite);
    connect(m_repeter, &QCheckBox::toggled, this, [this](bool on) {
        m_etat.repeterPenalite = on;
        actualiser();
    });
    lr->addWidget(m_repeter);
    m_garantie = ui::ajouterChampEtiquete(lr, QStringLiteral("Garantie (facultatif)"), cote);
    m_garantie->setObjectName(QStringLiteral("garantie"));
    m_garantie->setText(m_etat.champGarantie);
    // Kept as the text of the loan's map "garantie".
    ui::bornerChamp(m_garantie, "texte");
    m_garantie->installEventFilter(filtre);
    connect(m_garantie, &QLineEdit::textChanged, this, [this](const QString &t) { m_etat.champGarantie = t; });
}

QWidget *NouveauCredit::blocPenalitePourcentage(QObject *filtre, QWidget *cote)
{
    m_blocPourcentage = new QWidget(cote);
    auto *bp = new QVBoxLayout(m_blocPourcentage);
    bp->setContentsMargins(0, 0, 0, 0);
    m_penaliteTaux = ui::ajouterChampEtiquete(bp, QStringLiteral("Pourcentage de la pénalité (%)"), m_blocPourcentage);
    m_penaliteTaux->setObjectName(QStringLiteral("penaliteTaux"));
    m_penaliteTaux->setText(m_etat.champPenaliteTaux);
    m_penaliteTaux->installEventFilter(filtre);
    connect(m_penaliteTaux, &QLineEdit::textChanged, this, [this](const QString &t) { m_etat.champPenaliteTaux = t; });
    // The mode is looked up each time the text is read, not when the form is built. Under another
    // mode the reason is empty, so a half-typed percentage in the hidden block raises no refusal.
    ui::lireChamp(m_penaliteTaux, [this](const QString &t) {
        return m_etat.modePenalite == u"pourcentage" ? nc::lecturePenaliteTaux(t) : QString();
    })->raisonSousLeChamp();
    // One base among several: radio buttons in one group.
    bp->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Calculée sur :"), m_blocPourcentage));
    auto *bases = new QButtonGroup(m_blocPourcentage);
    bases->setExclusive(true);
    for (const auto &[code, libelle] : nc::libellesBasePenalite()) {
        auto *r = new ui::RadioLong(libelle, m_blocPourcentage);
        r->setObjectName(QStringLiteral("base_") + code);
        bases->addButton(r);
        r->setChecked(code == m_etat.basePenalite);
        connect(r, &QRadioButton::clicked, this, [this, c = code]() { m_etat.basePenalite = c; });
        bp->addWidget(r);
    }
    return m_blocPourcentage;
}

QWidget *NouveauCredit::blocPenaliteFixe(QObject *filtre, QWidget *cote)
{
    m_blocFixe = new QWidget(cote);
    auto *bf = new QVBoxLayout(m_blocFixe);
    bf->setContentsMargins(0, 0, 0, 0);
    m_penaliteMontant =
        ui::ajouterChampEtiquete(bf, QStringLiteral("Montant de la pénalité (") + m_etat.dev + u')', m_blocFixe);
    m_penaliteMontant->setObjectName(QStringLiteral("penaliteMontant"));
    m_penaliteMontant->setText(m_etat.champPenaliteMontant);
    m_penaliteMontant->installEventFilter(filtre);
    connect(m_penaliteMontant, &QLineEdit::textChanged, this,
        [this](const QString &t) { m_etat.champPenaliteMontant = t; });
    // Silent outside the fixed mode, for the same reason as the percentage field. The state is
    // passed along with the text because the reading of an amount depends on it.
    ui::lireChamp(m_penaliteMontant, [this](const QString &t) {
        return m_etat.modePenalite == u"fixe" ? nc::lecturePenaliteMontant(m_etat, t) : QString();
    })->raisonSousLeChamp();
    return m_blocFixe;
}

// How the money leaves, the private creditor's contract, and the grant button.
void NouveauCredit::sectionRemise(const DonneesOrg &d, QWidget *droite, QVBoxLayout *dr)
{
    auto *selecteur = new SelecteurPaiement(
        paiements::caissesOrg(d.caisses()), m_paiement, true, [this]() { actualiser(); }, droite);
    dr->addWidget(selecteur);

    // Outside private lending the available capital line and the contract box are not created.
    // Their pointers stay null, which is why actualiser tests m_dispoPrive before using it.
    if (m_etat.prive) {
        m_dispoPrive = ui::texte(ui::Role::Corps, QString(), droite);
        m_dispoPrive->setFont(ui::police(1.0, QFont::DemiBold));
        dr->addWidget(m_dispoPrive);
        m_contrat = new QCheckBox(QStringLiteral("Le débiteur a lu et accepté le contrat"), droite);
        m_contrat->setObjectName(QStringLiteral("contrat"));
        m_contrat->setChecked(m_etat.contratAccepte);
        connect(m_contrat, &QCheckBox::toggled, this, [this](bool on) { m_etat.contratAccepte = on; });
        dr->addWidget(m_contrat);
        dr->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Contrat signé sur papier ou accepté par message. Le contrat PDF est proposé "
                           "après l'enregistrement."),
            droite));
        dr->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Prêt sur les fonds propres du créancier. Nuvra aide à gérer le prêt ; il ne "
                           "donne pas l'autorisation d'exercer une activité financière réglementée."),
            droite));
    }

    // Created after the other sections on purpose of order: actualiser returns while m_bouton is
    // null, so during a first build or reconstruire a callback cannot reach widgets that are not
    // made yet.
    m_bouton = new ui::BoutonPlein(
        m_etat.prive ? QStringLiteral("Accorder le prêt") : QStringLiteral("Accorder le crédit"), droite);
    m_bouton->setObjectName(QStringLiteral("accorder"));
    m_bouton->setToolTip(QStringLiteral("Ctrl+Entrée"));
    connect(m_bouton, &QPushButton::clicked, this, [this]() { valider(); });
    dr->addWidget(m_bouton, 0, Qt::AlignLeft);
    dr->addStretch(1);
}

// Each call links one pair, so the pairs must follow one another for the chain to hold, and all
// the fields must already exist. The focus starts on the first thing left to fill: the borrower,
// or the amount when a borrower is already chosen.
void NouveauCredit::ordreTabulation()
{
    setTabOrder(m_membres, m_montant);
    setTabOrder(m_montant, m_devise);
    setTabOrder(m_devise, m_taux);
    setTabOrder(m_taux, m_octroi);
    setTabOrder(m_octroi, m_echeance);
    if (!m_etat.membreChoisi)
        m_membres->setFocus();
    else
        m_montant->setFocus();
}

// Throws the widgets away and builds them again from m_etat, for changes that touch many fields at
// once, such as a product. The pointers are cleared before the body is emptied: with m_bouton
// null, actualiser does nothing if it is called during the teardown, and with m_editeur null,
// nouvelEditeur does not try to delete an editor that went with the old body.
void NouveauCredit::reconstruire()
{
    m_bouton = nullptr;
    m_editeur = nullptr;
    m_resumeProduit = nullptr;
    m_ligneFonds = nullptr;
    m_dispoPrive = nullptr;
    m_contrat = nullptr;
    viderCorps();
    construire(donnees());
    actualiser();
    montrerCorps();
}

// Replaces the editor when the state's version differs from the one on display, and otherwise
// keeps it with whatever the user is doing in it. No editor is made when the loan cannot have a
// schedule.
void NouveauCredit::nouvelEditeur()
{
    if (!m_zoneEditeur || !m_etat.echPossible || m_versionEditeur == m_etat.versionEditeur)
        return;
    m_versionEditeur = m_etat.versionEditeur;
    if (m_editeur)
        m_editeur->deleteLater();
    // The editor holds a reference to m_etat.ech and changes it in place, so that object must stay
    // where it is for as long as the editor lives. Its callback leads back to actualiser.
    m_editeur = new EditeurEcheancier(
        m_etat.ech, nc::hote(m_etat), [this]() { actualiser(); }, contenu());
    m_editeur->setObjectName(QStringLiteral("ech-") + QString::number(m_etat.versionEditeur));
    m_zoneEditeur->addWidget(m_editeur);
    m_editeur->installEventFilter(this);
    equilibrerPlusTard();
}

// Goes through the list rather than the state, so that the index change runs the usual handler. An
// unknown id selects the blank row and so clears the borrower.
void NouveauCredit::choisirMembre(const QString &id)
{
    if (m_membres)
        m_membres->setCurrentIndex(std::max(0, m_membres->findData(id)));
}

// Brings the widgets in line with m_etat and the loaded data. Handlers store their value first and
// call this afterwards; a new field that affects a label or a section should follow the same
// order. It returns at once while the form is incomplete.
void NouveauCredit::actualiser()
{
    if (!m_bouton)
        return;
    const DonneesOrg &d = donnees();
    const QDateTime maintenant = Horloge::maintenant();
    const bool ech = m_etat.ech.actif();
    if (m_epargne) {
        const double epargne = m_etat.membreChoisi ? d.epargneDe(*m_etat.membreChoisi) : 0;
        const nc::LigneEpargne l = nc::ligneEpargne(m_etat, epargne, d.credits(), d.mouvements(), maintenant);
        m_epargne->setText(Montant::insecable(l.texte));
        m_epargne->setVisible(m_etat.membreChoisi.has_value());
        ui::teinter(m_epargne, l.doit ? theme::bord() : theme::gris());
    }
    if (m_resumeProduit) {
        m_resumeProduit->setVisible(m_etat.produitChoisi.has_value());
        if (m_etat.produitChoisi)
            m_resumeProduit->setText(Montant::insecable(produits_credit::resumeProduit(*m_etat.produitChoisi)));
    }
    if (m_ligneFonds) {
        m_ligneFonds->setVisible(m_etat.fondsChoisi.has_value());
        m_ligneFonds->setText(Montant::insecable(nc::ligneFonds(m_etat, d.mouvements())));
    }
    m_libelleTaux->setText(nc::libelleTaux(m_etat));
    const std::optional<QString> aide = nc::aideTaux(m_etat);
    m_aideTaux->setVisible(aide.has_value());
    m_aideTaux->setText(Montant::insecable(aide.value_or(QString())));
    // The two repayment modes share the form: with an active schedule the rate units are shown;
    // with a single due date it is the periodicity, the due date and the interest card.
    m_unites->setVisible(ech);
    m_periodicite->setVisible(!ech);
    m_blocEcheance->setVisible(!ech);
    m_blocUnique->setVisible(!ech);
    m_carte->setText(Montant::insecable(nc::carteInteret(m_etat).join(u'\n')));
    if (m_editeur && m_etat.echPossible) {
        const editeur_ech::Hote h = nc::hote(m_etat);
        const editeur_ech::Hote &a = m_editeur->hote();
        // The editor's own changes call actualiser, so passing the host values each time would
        // make it redo its lines after each edit. They are passed on when one of them really
        // differs.
        if (h.capital != a.capital || h.decimales != a.decimales || h.devise != a.devise
            || h.tauxPeriode != a.tauxPeriode || h.interetTotal != a.interetTotal || h.octroi != a.octroi)
            m_editeur->definirHote(h);
    }
    const double a = nc::montant(m_etat);
    const double epargne = m_etat.membreChoisi ? d.epargneDe(*m_etat.membreChoisi) : 0;
    // Says nothing until an amount above zero is entered. Here the text is a warning while typing;
    // valider makes the same check again and stops on it.
    const std::optional<QString> plafond = a > 0
        ? nc::depassement(m_etat, a, epargne, d.credits(), d.creditsEnAttente(), d.mouvements(), maintenant)
        : std::nullopt;
    m_plafond->setVisible(plafond.has_value());
    m_plafond->setText(Montant::insecable(plafond.value_or(QString())));
    m_blocPourcentage->setVisible(m_etat.modePenalite == u"pourcentage");
    m_blocFixe->setVisible(m_etat.modePenalite == u"fixe");
    m_repeter->setVisible(m_etat.modePenalite != u"aucune");
    m_repeter->setToolTip(m_etat.repeterPenalite
            ? QStringLiteral("La pénalité revient tant que le crédit n'est pas remboursé.")
            : QStringLiteral("La pénalité est comptée une seule fois."));
    if (m_dispoPrive) {
        // A negative balance is displayed as 0 but compared as it is. With 50 000 available, a
        // loan of 80 000 turns the line to the warning colour and one of 50 000 does not, since
        // the test is strict.
        const qint64 dispo = nc::disponibleU(m_etat, d.mouvements(), m_etat.dev);
        m_dispoPrive->setText(Montant::insecable(QStringLiteral("Capital disponible du créancier : ")
            + Montant(std::max<qint64>(dispo, 0), m_etat.dev, nc::dec(m_etat)).texte()));
        ui::teinter(m_dispoPrive, dispo < nc::capitalU(m_etat) ? theme::bord() : theme::em());
    }
    m_bouton->setEnabled(!m_enregistrement);
}

// Checks, asks, then hands over to the write. m_verification covers the part with dialogs and is
// released on each early exit where the page still exists; m_enregistrement takes over from the
// moment the grant is being recorded.
QCoro::Task<> NouveauCredit::valider()
{
    if (m_verification || m_enregistrement || !estCharge())
        co_return;
    QPointer<NouveauCredit> garde(this);
    m_verification = true;
    const auto fin = [this]() { m_verification = false; };
    // A date still being typed (the grant asked from the keyboard or a
    // button that takes no focus) is read before anything is checked.
    lireDates();
    const double a = nc::montant(m_etat);
    if (!saisieRecevable(a)) {
        fin();
        co_return;
    }
    // A copy, where actualiser takes a reference: dialogs are awaited below, and the limit, the
    // cash question and the record should rest on the same data.
    const DonneesOrg d = donnees();
    const double epargne = d.epargneDe(*m_etat.membreChoisi);
    // The same rule as the warning in the form, but final: the grant ends here however the dialog
    // is closed, and the fields stay as typed.
    if (const auto r = nc::depassement(
            m_etat, a, epargne, d.credits(), d.creditsEnAttente(), d.mouvements(), Horloge::maintenant())) {
        auto *dlg = new ui::DialogueSaisie(this, QStringLiteral("Crédit refusé par les règles du groupe"),
            *r
                + QStringLiteral("\n\nSi le groupe en décide autrement, la règle se modifie "
                                 "dans « Réglages protégés »."),
            QStringLiteral("Compris"), QString());
        dlg->setObjectName(QStringLiteral("dialoguePlafond"));
        auto attente = ui::attendre(dlg);
        co_await std::move(attente);
        // The dialog is a child of the page, so if the page is gone neither may be touched.
        if (garde) {
            dlg->deleteLater();
            fin();
        }
        co_return;
    }
    // Beyond what the box holds, only once the person confirms it (a late
    // entry of a loan already paid out); the answer goes with the
    // disbursement's note.
    std::optional<QString> noteSortie;
    if (const std::optional<Montant> m = Montant::depuisValeur(a, m_etat.dev, nc::dec(m_etat))) {
        const moyens::Sortie sortie = caisse::sortieMoyens(
            d.mouvements(), d.caisses(), m_paiement.caisseId, m_etat.dev, nc::dec(m_etat), m->unites());
        const moyens::Decision decision = moyens::decider(sortie);
        // For the other outcomes the grant goes on without a question; noteSortie then stays empty
        // and no note is added to the payout.
        if (decision.issue == moyens::Issue::Demander) {
            auto question = pages::confirmerSortie(this, decision.phrase);
            const bool oui = co_await std::move(question);
            if (!garde)
                co_return;
            if (!oui) {
                fin();
                co_return;
            }
            noteSortie = moyens::noteConfirmee(QString(), sortie);
        }
    }
    // The two flags change hands with no wait in between, so at no moment is a second press let
    // through.
    m_verification = false;
    m_enregistrement = true;
    actualiser();
    preparerEnregistrement(d, epargne, noteSortie);
    auto suite = terminer();
    co_await std::move(suite);
}

// Goes from rights and limits to the fields, the accounting period and the payment, and stops at
// the first refusal, which is shown to the user. The limits are looked at only for an amount above
// zero.
bool NouveauCredit::saisieRecevable(double a)
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("credit"))
        || (a > 0 && !equipe::verifierLimites(this, org(), m_etat.dev, a)))
        return false;
    // Every typed number framed red where it does not read; the model
    // below says the first refusal in the form's order.
    // (Read from the fields shown: a section drawn again has new ones.)
    QList<ui::ChampLu *> lus;
    // isVisibleTo asks whether the field would show if the page did. Fields of a hidden block are
    // left out, while a page that is not on screen itself still has its fields checked.
    for (const QLineEdit *c : findChildren<QLineEdit *>())
        if (c->isVisibleTo(this))
            lus << ui::ChampLu::de(c);
    // Run before the model's refusal is looked at, so that all unreadable fields are framed at
    // once although a single sentence is shown. Its own sentence is kept for the end.
    const QString champRefuse = ui::ChampLu::verifier(lus);
    if (const auto r = nc::refusSaisie(m_etat)) {
        appli::msg(this, *r);
        return false;
    }
    const DonneesOrg d = donnees();
    if (const auto r = compta_ui::refusPeriode(d.cles(), m_etat.dateOctroi)) {
        appli::msg(this, *r);
        return false;
    }
    if (const auto r = nc::refusConditions(m_etat, d.mouvements(), m_paiement.erreur())) {
        appli::msg(this, *r);
        return false;
    }
    // A field the model does not hold as typed (the schedule's fee) still
    // stops the grant while it does not read.
    if (!champRefuse.isEmpty()) {
        appli::msg(this, champRefuse);
        return false;
    }
    return true;
}

// Freezes what the later steps need: the record, the borrower, the savings and the earlier debts.
// terminer and apresEnregistrement read these members, so this must run before them.
void NouveauCredit::preparerEnregistrement(
    const DonneesOrg &d, double epargne, const std::optional<QString> &noteSortie)
{
    const nc::Ids ids{horsligne::nouvelId(), horsligne::nouvelId(), horsligne::nouvelId(), horsligne::nouvelId()};
    m_enr = nc::enregistrement(
        m_etat, ids, Local::utilisateurActuel(), m_paiement.champs(), m_paiement.details(), credits::aujourdhui());
    if (noteSortie && m_enr->decaissement.is_object()) {
        // The index creates "details" as null when it is missing, and the test then makes it an
        // object. When it is one already, its other keys are kept and the note is added.
        Json &details = m_enr->decaissement["details"];
        if (!details.is_object())
            details = Json::object();
        details["note"] = u8(*noteSortie);
    }
    // A borrower missing from the data gives an empty object, so the receipt and the contract
    // still receive an object to read.
    m_membreEnr = d.membre(*m_etat.membreChoisi) ? *d.membre(*m_etat.membreChoisi) : Json::object();
    m_epargneEnr = epargne;
    // Worked out from data read before the write, so the new loan is not counted among the debts
    // that recuCredit receives.
    m_dettesAvant =
        credits::resteDuMembre(*m_etat.membreChoisi, d, [this](const QString &c) { return nc::decDe(m_etat, c); });
}

// Queues the grant and tells a failure from a success. After a failure the form opens up again
// with its fields intact; after a success m_enregistrement stays true, so the same loan cannot be
// granted twice from this page.
QCoro::Task<> NouveauCredit::terminer()
{
    QPointer<NouveauCredit> garde(this);
    // This local hides the base class's org method, which is why the call below is written with
    // this.
    const QString org = orgId();
    const nc::Enregistrement enr = *m_enr;
    // The proof, the loan and its fee and interest (or the request held
    // for the second person) in one write: a stop in between never leaves
    // part of a grant, and a failure leaves nothing queued.
    std::optional<Json> demande;
    if (enr.aValider)
        demande = validations::demande(this->org(), m_etat.dev, nc::libelleDemande(m_membreEnr), *m_etat.membreChoisi,
            enr.lignesValidation(), QStringLiteral("credit"), json::valeurTexte(enr.credit, "id"));
    const Json ops = m_paiement.avecPreuve(org, enr.operations(org, demande));
    // The operations are captured by copy, so the write carries its own data whenever agir runs
    // it.
    std::function<QCoro::Task<>()> ecriture = [ops]() { return Local::empilerPlusieurs(ops); };
    auto action = agir(std::move(ecriture));
    const bool fait = co_await std::move(action);
    if (!garde)
        co_return;
    if (!fait) {
        m_enregistrement = false;
        // Nothing of the loan exists: the next press builds it again from
        // the fields.
        m_enr.reset();
        actualiser();
        co_return;
    }
    auto apres = apresEnregistrement();
    co_await std::move(apres);
}

// Runs once the write has succeeded, so no path here may report the loan as not recorded. As long
// as the page exists it closes with true, whether or not a document could be made or shared.
QCoro::Task<> NouveauCredit::apresEnregistrement()
{
    QPointer<NouveauCredit> garde(this);
    const nc::Enregistrement enr = *m_enr;
    // A request waiting for the second person is not a granted loan yet, so neither receipt nor
    // contract is offered.
    if (enr.aValider) {
        auto annonce = validations::annoncerDemande(
            QPointer<QObject>(this), QStringLiteral("Le crédit"), nc::montant(m_etat), m_etat.dev);
        co_await std::move(annonce);
        if (garde)
            fermer(true);
        co_return;
    }
    // The loan is recorded: a receipt or contract that cannot be made is
    // said as such, and the page still closes with true.
    try {
        const DocNuvra doc = recu::recu(nc::recuCredit(m_etat, enr, m_membreEnr, m_epargneEnr, m_dettesAvant));
        auto partage = partagerNc(this, doc, QStringLiteral("Crédit enregistré."));
        co_await std::move(partage);
    } catch (const std::exception &e) {
        // Announced to the whole window, not over this page: it closes next.
        if (garde)
            appli::annoncer(
                QStringLiteral("Crédit enregistré, mais le reçu n'a pas pu être préparé : ") + horsligne::lisible(e));
    }
    if (!garde)
        co_return;
    // The contract is offered for loans with an active schedule, and only if the page is still on
    // screen to carry the question.
    if (m_etat.ech.actif() && isVisible()) {
        auto *dlg = new ui::DialogueSaisie(this, QStringLiteral("Contrat de prêt"),
            QStringLiteral(
                "Partager le contrat et le tableau d'amortissement (PDF) avec le débiteur ? Il reste disponible "
                "sur la fiche du crédit."),
            QStringLiteral("Partager le contrat"), QStringLiteral("Plus tard"));
        dlg->setObjectName(QStringLiteral("dialogueContrat"));
        auto attente = ui::attendre(dlg);
        const bool partager = co_await std::move(attente) == QDialog::Accepted;
        if (!garde)
            co_return;
        dlg->deleteLater();
        if (partager) {
            // Has its own try block, so a contract that fails is reported as such, apart from the
            // receipt, and the page still goes on to close.
            try {
                const DocNuvra contrat =
                    echeancier_ui::contratPret(donnees().cfg(), enr.credit, nc::dec(m_etat), m_membreEnr, org());
                auto partage = partagerNc(this, contrat, std::nullopt);
                co_await std::move(partage);
            } catch (const std::exception &e) {
                // Announced to the whole window, not over this page: it closes next.
                if (garde)
                    appli::annoncer(QStringLiteral("Crédit enregistré, mais le contrat n'a pas pu être préparé : ")
                        + horsligne::lisible(e));
            }
            if (!garde)
                co_return;
        }
    }
    fermer(true);
}
