/*
 * Builds the form that creates or edits a donor and its funding agreement, and saves what was
 * typed. The fields write into m_s as they change, and actualiser() derives from m_s which blocks
 * are shown, so it needs the widgets construire() makes. Without an organisation, enregistrer()
 * hands the checked row back as JSON through fermer(). Inside one, chargerOrg() first brings the
 * currencies and cash boxes, then sauver() writes the donor and queues any money already received.
 * m_depart keeps the starting values, so that saisieEnCours() can tell whether there is input to
 * lose.
 */
#include "donors/ui/bailleur_form.h"
#include "platform/ui/champ_lu.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "core/donnees_org.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "engine/devises.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QLabel *titre(const QString &t, QWidget *parent)
{
    return ui::texte(ui::Role::Entete, t, parent, theme::em());
}
QLabel *noteBailleurForm(const QString &t, QWidget *parent)
{
    return ui::texte(ui::Role::PetiteNote, t, parent);
}

QString jourFr(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

} // namespace

// The form without an organisation: m_org stays null, so nothing is loaded and the currencies come
// from the caller. They are settled in m_s before m_depart is copied, otherwise the currency
// chosen here would count as typed input.
BailleurFormPage::BailleurFormPage(Json bailleur, QStringList devises, QWidget *parent)
    : ui::PageDefilante(
        bailleur.is_object() ? QStringLiteral("Modifier le bailleur") : QStringLiteral("Nouveau bailleur"), parent,
        ui::largeurFormulaire + 140),
      m_s(bailleur_form::depuisLigne(bailleur)), m_nouveau(!bailleur.is_object()), m_devises(std::move(devises))
{
    bailleur_form::choisirDevises(m_s, m_devises);
    m_depart = m_s;
    construire();
}

// The form inside an organisation. The initialisers depend on the members' declaration order: m_s
// reads bailleur before it is moved into m_bailleur, m_modifiables needs m_org and m_bailleur, and
// m_idNouveau needs m_nouveau. The new id is drawn once per form, so a repeated insert carries the
// same id.
BailleurFormPage::BailleurFormPage(Json org, Json bailleur, QWidget *parent)
    : ui::PageDefilante(
        bailleur.is_object() ? QStringLiteral("Modifier le bailleur") : QStringLiteral("Nouveau bailleur"), parent,
        ui::largeurFormulaire + 140),
      m_s(bailleur_form::depuisLigne(bailleur)), m_org(std::move(org)), m_bailleur(std::move(bailleur)),
      m_nouveau(!m_bailleur.is_object()),
      m_modifiables(bailleur_form::modifiables(m_bailleur, equipe::peut(m_org, QStringLiteral("equipe")))),
      m_idNouveau(m_nouveau ? horsligne::nouvelId() : QString())
{
    m_depart = m_s;
    construire();
    // Called last because it refills widgets made by construire(). It runs up to its first wait,
    // then goes on by itself; the page is usable meanwhile.
    chargerOrg();
}

// Compares values, not edits: a field changed and then put back to its first text is no input.
// During a save it answers false, whatever was typed.
bool BailleurFormPage::saisieEnCours() const
{
    return !m_occupe && (m_s != m_depart || m_paiement.aSaisie());
}

// The order of the calls is the order on the page. actualiser() has to come last, since it uses
// the received, loan and date widgets straight away.
void BailleurFormPage::construire()
{
    setObjectName(QStringLiteral("BailleurFormPage"));
    const bool dansOrg = m_org.is_object();
    corps()->setSpacing(10);
    ajouterQui();
    ajouterFinancement();
    corps()->addWidget(blocRecu(dansOrg));
    ligne(QStringLiteral("Objet (à quoi servent les fonds)"), QStringLiteral("objet"), &bailleur_form::Saisie::objet);
    ajouterDates();
    corps()->addWidget(titre(QStringLiteral("Clauses de la convention"), contenu()));
    corps()->addWidget(blocPret());
    ajouterClauses();
    ajouterAcces(m_s.acces);
    if (dansOrg)
        ajouterEtat(m_s.statut == QLatin1String("clos"));
    ligne(QStringLiteral("Notes"), QStringLiteral("notes"), &bailleur_form::Saisie::notes);
    // Pairs a field's object name with the database column whose limit it takes; they differ for
    // "contact", bounded as contact_nom. champ() finds fields by object name, so this loop must
    // follow the calls that create them.
    for (const auto &[nom, colonne] : {std::pair{"nom", "nom"}, std::pair{"contact", "contact_nom"},
             std::pair{"objet", "objet"}, std::pair{"contrepartie", "contrepartie"}, std::pair{"notes", "notes"}})
        ui::bornerChamp(champ(QString::fromLatin1(nom)), colonne);
    // Room at the bottom, so that the floating button does not cover the notes.
    corps()->addSpacing(72);
    corps()->addStretch(1);
    ajouterBouton(dansOrg ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"));
    actualiser();
}

void BailleurFormPage::ajouterQui()
{
    corps()->addWidget(titre(QStringLiteral("Qui ?"), contenu()));
    ligne(QStringLiteral("Nom du bailleur *"), QStringLiteral("nom"), &bailleur_form::Saisie::nom);
    choix(QStringLiteral("Type"), QStringLiteral("type"), bailleurs::typesBailleur(), &bailleur_form::Saisie::type);
    ligne(QStringLiteral("Personne de contact"), QStringLiteral("contact"), &bailleur_form::Saisie::contact);
    ligne(QStringLiteral("Téléphone"), QStringLiteral("telephone"), &bailleur_form::Saisie::telephone);
    ligne(QStringLiteral("E-mail"), QStringLiteral("email"), &bailleur_form::Saisie::email);
}

void BailleurFormPage::ajouterFinancement()
{
    QWidget *c = contenu();
    corps()->addWidget(titre(QStringLiteral("Quel financement ?"), c));
    choix(QStringLiteral("Nature"), QStringLiteral("nature"), bailleurs::naturesFinancement(),
        &bailleur_form::Saisie::nature);
    auto *rangee = new QHBoxLayout;
    rangee->setSpacing(12);
    auto *gauche = new QVBoxLayout;
    // sans borne : un montant, lu à l'enregistrement
    QLineEdit *montant = ui::ajouterChampEtiquete(gauche, QStringLiteral("Montant de la convention"), c);
    montant->setObjectName(QStringLiteral("montant"));
    // Set before the signal is connected: the handler calls actualiser(), which would reach for
    // blocks that construire() has not made yet.
    montant->setText(m_s.montant);
    // The amount decides whether the "already received" block is offered and is also the
    // placeholder of its field, so each keystroke refreshes the page.
    connect(montant, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_s.montant = t;
        actualiser();
    });
    lireChampNombre(montant, QStringLiteral("montant"));
    rangee->addLayout(gauche, 3);
    // Inside an organisation the currencies arrive once loaded.
    m_colonneDevise = new QWidget(c);
    auto *droite = new QVBoxLayout(m_colonneDevise);
    droite->setContentsMargins(0, 0, 0, 0);
    droite->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Devise"), m_colonneDevise));
    m_choixDevise = new QComboBox(m_colonneDevise);
    m_choixDevise->setObjectName(QStringLiteral("devise"));
    m_choixDevise->setAccessibleName(QStringLiteral("Devise"));
    connect(m_choixDevise, &QComboBox::currentTextChanged, this, [this](const QString &t) { m_s.devise = t; });
    droite->addWidget(m_choixDevise);
    rangee->addWidget(m_colonneDevise, 2);
    corps()->addLayout(rangee);
    montrerDevises();
}

// Builds the block but leaves its visibility to actualiser(). In an organisation it ends with an
// empty place for the payment selector, which chargerOrg() fills; elsewhere a note says where the
// money will go.
QWidget *BailleurFormPage::blocRecu(bool dansOrg)
{
    // Money received at once: only for a new donor with an amount.
    m_blocRecu = new QWidget(contenu());
    auto *l = new QVBoxLayout(m_blocRecu);
    l->setContentsMargins(0, 0, 0, 0);
    auto *rangee = new QHBoxLayout;
    auto *textes = new QVBoxLayout;
    textes->addWidget(
        ui::texte(ui::Role::Accent, QStringLiteral("L'argent est déjà reçu : le mettre dans la caisse"), m_blocRecu));
    m_sousTitreRecu = noteBailleurForm(QString(), m_blocRecu);
    textes->addWidget(m_sousTitreRecu);
    rangee->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(m_blocRecu);
    inter->setObjectName(QStringLiteral("dejaRecu"));
    inter->setAccessibleName(QStringLiteral("L'argent est déjà reçu"));
    // The state is set before connecting, because the handler runs actualiser() and m_champRecu
    // does not exist yet.
    inter->setChecked(m_s.dejaRecu);
    connect(inter, &QAbstractButton::toggled, this, [this](bool oui) {
        m_s.dejaRecu = oui;
        actualiser();
    });
    rangee->addWidget(inter);
    l->addLayout(rangee);
    m_champRecuBloc = new QWidget(m_blocRecu);
    auto *lr = new QVBoxLayout(m_champRecuBloc);
    lr->setContentsMargins(0, 0, 0, 0);
    // sans borne : un montant, lu à l'enregistrement
    m_champRecu =
        ui::ajouterChampEtiquete(lr, QStringLiteral("Reçu maintenant (vide = tout le montant)"), m_champRecuBloc);
    m_champRecu->setObjectName(QStringLiteral("recu"));
    connect(m_champRecu, &QLineEdit::textChanged, this, [this](const QString &t) { m_s.recuMaintenant = t; });
    connect(m_champRecu, &QLineEdit::returnPressed, this, [this] { enregistrer(); });
    lireChampNombre(m_champRecu, QStringLiteral("recuMaintenant"));
    if (dansOrg) {
        // The box the money goes into (and, for mobile money or a bank,
        // its references and proof), once the boxes are read.
        m_blocCaisse = new QWidget(m_champRecuBloc);
        m_blocCaisse->setObjectName(QStringLiteral("blocCaisse"));
        auto *lc = new QVBoxLayout(m_blocCaisse);
        lc->setContentsMargins(0, 0, 0, 0);
        // Stays hidden until chargerOrg() has found at least one active box.
        m_blocCaisse->setVisible(false);
        lr->addWidget(m_blocCaisse);
    } else {
        m_noteCreation = noteBailleurForm(
            QStringLiteral("L'argent ira dans la caisse en espèces du groupe dès sa création."), m_champRecuBloc);
        lr->addWidget(m_noteCreation);
    }
    l->addWidget(m_champRecuBloc);
    return m_blocRecu;
}

void BailleurFormPage::ajouterDates()
{
    auto *rangee = new QHBoxLayout;
    rangee->addWidget(boutonDate(QStringLiteral("dateOctroi"), &bailleur_form::Saisie::dateOctroi,
        QStringLiteral("Date d'octroi"), QStringLiteral("Octroi : ")));
    rangee->addWidget(boutonDate(QStringLiteral("dateFin"), &bailleur_form::Saisie::dateFin,
        QStringLiteral("Fin de convention"), QStringLiteral("Fin : ")));
    rangee->addStretch(1);
    corps()->addLayout(rangee);
}

// Shows the labels and keeps the codes as item data. A code absent from the table gives -1 from
// findData(), and max(0, -1) then selects the first entry. The caller connects afterwards, so this
// first selection writes nothing into m_s.
QComboBox *BailleurFormPage::listeCodes(
    QWidget *parent, const QString &nom, const QList<QPair<QString, QString>> &table, const QString &choisi)
{
    auto *liste = new QComboBox(parent);
    liste->setObjectName(nom);
    for (const auto &[code, lib] : table)
        liste->addItem(lib, code);
    liste->setCurrentIndex(std::max(0, liste->findData(choisi)));
    return liste;
}

// The loan terms, shown by actualiser() only when the nature is "pret". Hiding the block leaves
// its values in m_s, so switching the nature away and back loses nothing.
QWidget *BailleurFormPage::blocPret()
{
    m_blocPret = new QWidget(contenu());
    auto *l = new QVBoxLayout(m_blocPret);
    l->setContentsMargins(0, 0, 0, 0);
    auto *rangee = new QHBoxLayout;
    for (const auto &[libelle, nom, valeur] :
        {std::tuple{QStringLiteral("Taux (% par an)"), QStringLiteral("taux"), &bailleur_form::Saisie::taux},
            std::tuple{QStringLiteral("Durée (mois)"), QStringLiteral("duree"), &bailleur_form::Saisie::duree}}) {
        auto *col = new QVBoxLayout;
        QLineEdit *champ = ui::ajouterChampEtiquete(col, libelle, m_blocPret);
        champ->setObjectName(nom);
        champ->setText(m_s.*valeur);
        // The member pointer is copied into the lambda, which outlives this turn of the loop; each
        // field thus keeps writing to its own member of m_s.
        connect(champ, &QLineEdit::textChanged, this, [this, v = valeur](const QString &t) { m_s.*v = t; });
        rangee->addLayout(col);
    }
    l->addLayout(rangee);
    l->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Remboursement"), m_blocPret));
    QComboBox *periodicite =
        listeCodes(m_blocPret, QStringLiteral("periodicite"), bailleurs::periodicitesRemboursement(), m_s.periodicite);
    // The periodicity refreshes the page because "in_fine" hides the choice of calculation below.
    connect(periodicite, &QComboBox::currentIndexChanged, this, [this, periodicite](int) {
        m_s.periodicite = periodicite->currentData().toString();
        actualiser();
    });
    l->addWidget(periodicite);
    m_blocMode = new QWidget(m_blocPret);
    auto *lm = new QVBoxLayout(m_blocMode);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Calcul des échéances"), m_blocMode));
    QComboBox *mode = listeCodes(m_blocMode, QStringLiteral("mode"), bailleurs::modesCalcul(), m_s.mode);
    connect(
        mode, &QComboBox::currentIndexChanged, this, [this, mode](int) { m_s.mode = mode->currentData().toString(); });
    lm->addWidget(mode);
    l->addWidget(m_blocMode);
    auto *echeance = new QHBoxLayout;
    echeance->addWidget(boutonDate(QStringLiteral("premiereEcheance"), &bailleur_form::Saisie::premiereEcheance,
        QStringLiteral("Première échéance (facultatif)"), QStringLiteral("Première échéance : ")));
    echeance->addStretch(1);
    // boutonDate() creates its button under contenu(). Adding the row to this block's layout makes
    // m_blocPret its parent, so the button is hidden along with the loan.
    l->addLayout(echeance);
    l->addWidget(
        noteBailleurForm(QStringLiteral("Nuvra calcule l'échéancier et te rappelle chaque échéance."), m_blocPret));
    return m_blocPret;
}

void BailleurFormPage::ajouterClauses()
{
    QWidget *c = contenu();
    ligne(QStringLiteral("Contrepartie demandée (formation, apport…)"), QStringLiteral("contrepartie"),
        &bailleur_form::Saisie::contrepartie);
    corps()->addWidget(
        ui::texte(ui::Role::Corps, QStringLiteral("Autres clauses (indicateurs à suivre, conditions…)"), c));
    auto *clauses = new QPlainTextEdit(m_s.clauses, c);
    clauses->setObjectName(QStringLiteral("clauses"));
    clauses->setAccessibleName(QStringLiteral("Autres clauses"));
    // Tab moves on to the next field instead of being typed into the text.
    clauses->setTabChangesFocus(true);
    // Three lines of text plus 16 pixels for the margins: a line spacing of 18 gives a height of
    // 70.
    clauses->setFixedHeight(clauses->fontMetrics().lineSpacing() * 3 + 16);
    connect(clauses, &QPlainTextEdit::textChanged, this, [this, clauses] { m_s.clauses = clauses->toPlainText(); });
    corps()->addWidget(clauses);
    ui::bornerChamp(clauses, "clauses");
    choix(QStringLiteral("Rapports promis au bailleur"), QStringLiteral("rapport"), bailleurs::frequencesRapport(),
        &bailleur_form::Saisie::rapport);
}

// One radio button per access level, with its code kept in the handler. The initial check is made
// before connecting, so it does not write to m_s; a code that matches no level leaves them all
// unchecked.
void BailleurFormPage::ajouterAcces(const QString &choisi)
{
    QWidget *c = contenu();
    corps()->addWidget(titre(QStringLiteral("Accès du bailleur à Nuvra"), c));
    auto *groupe = new QButtonGroup(this);
    QList<QWidget *> radios;
    for (const bailleurs::NiveauAcces &n : bailleurs::niveauxAcces()) {
        auto *radio = new QRadioButton(n.libelle, c);
        radios << radio;
        radio->setObjectName(QStringLiteral("acces_") + n.code);
        radio->setChecked(n.code == choisi);
        groupe->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, [this, code = n.code](bool oui) {
            // A change of level emits toggled twice, once for the button going off and once for
            // the one going on. Only the latter may write its code.
            if (oui)
                m_s.acces = code;
        });
        corps()->addWidget(radio);
        QLabel *d = noteBailleurForm(n.description, c);
        d->setContentsMargins(26, 0, 0, 4);
        corps()->addWidget(d);
    }
    corps()->addWidget(noteBailleurForm(
        QStringLiteral("L'accès est donné par un lien et un code (bouton « Donner son accès » dans la liste) "
                       "et se ferme tout seul à la fin de la convention."),
        c));
    if (!m_modifiables.acces)
        reserverAcces(radios, true);
}

// Greys out controls the user may not change and gives the reason as a tooltip. The optional note
// goes to the current end of the page, so ask for it right after adding the controls it concerns.
// This touches the widgets only; enregistrer() also passes the row through ligneModifiable() with
// the same rights.
void BailleurFormPage::reserverAcces(const QList<QWidget *> &controles, bool note)
{
    for (QWidget *w : controles) {
        w->setEnabled(false);
        w->setToolTip(bailleur_form::kAccesReserve);
    }
    if (!note)
        return;
    QLabel *l = noteBailleurForm(bailleur_form::kAccesReserve, contenu());
    l->setObjectName(QStringLiteral("accesReserve"));
    corps()->addWidget(l);
}

// The lock depends on the state the form opened with. A user without the right to reopen finds the
// switch disabled on a closed agreement, but on an open one may still switch it on and off again
// before saving.
void BailleurFormPage::ajouterEtat(bool clos)
{
    QWidget *c = contenu();
    corps()->addWidget(titre(QStringLiteral("État"), c));
    auto *rangee = new QHBoxLayout;
    auto *textes = new QVBoxLayout;
    textes->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Convention close"), c));
    textes->addWidget(noteBailleurForm(QStringLiteral("Le bailleur reste dans l'historique"), c));
    rangee->addLayout(textes, 1);
    auto *close = new ui::Interrupteur(c);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Convention close"));
    close->setChecked(clos);
    connect(close, &QAbstractButton::toggled, this,
        [this](bool oui) { m_s.statut = oui ? QStringLiteral("clos") : QStringLiteral("actif"); });
    rangee->addWidget(close);
    corps()->addLayout(rangee);
    // Closing stays open to the treasurer: it ends an access, never gives one.
    if (clos && !m_modifiables.rouvrir)
        reserverAcces({close}, false);
}

void BailleurFormPage::ajouterBouton(const QString &action)
{
    m_bouton = new ui::BoutonFlottant(action, this, QStringLiteral("check"));
    m_bouton->setObjectName(QStringLiteral("ajouter"));
    m_bouton->setToolTip(action + QStringLiteral(" (Ctrl+Entrée)"));
    connect(m_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    // Return is the main key and Enter the one on the numeric pad; Qt tells them apart, so each
    // needs its own shortcut. They also work from the multi-line clauses, where plain Enter starts
    // a new line.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *raccourci = new QShortcut(k, this);
        connect(raccourci, &QShortcut::activated, this, [this] { enregistrer(); });
    }
}

// Called once while building and again when the organisation's currencies arrive. With USD and CDF
// listed and CDF in m_s, index 1 is selected; a currency not in the list gives -1, raised to 0.
void BailleurFormPage::montrerDevises()
{
    m_colonneDevise->setVisible(!m_devises.isEmpty());
    // Clearing and refilling the list would emit currentTextChanged and overwrite m_s.devise
    // before it is looked up below.
    const QSignalBlocker bloque(m_choixDevise);
    m_choixDevise->clear();
    m_choixDevise->addItems(m_devises);
    m_choixDevise->setCurrentIndex(std::max<qsizetype>(0, m_devises.indexOf(m_s.devise)));
}

// Runs beside the user's typing. After each wait the page may have been destroyed, so the guard is
// tested before any member is touched, after a failed read too.
QCoro::Task<> BailleurFormPage::chargerOrg()
{
    QPointer<BailleurFormPage> garde(this);
    std::optional<QStringList> codes;
    // Without the currency table the reference currency stands alone.
    try {
        auto t = devises::chargerDevises(m_org);
        const InfoDevises d = co_await std::move(t);
        codes = d.codes;
    } catch (...) {}
    if (!garde)
        co_return;
    // Read before devisesOrg(), which receives m_s and may change its currency. If the form
    // started on USD and the list settles on CDF, m_depart follows to CDF and saisieEnCours()
    // still sees no input.
    const bool deviseDeDepart = m_s.devise == m_depart.devise;
    m_devises = bailleur_form::devisesOrg(codes, m_org, m_s);
    // The currency the loaded list chooses is the form's start, not a choice.
    if (deviseDeDepart)
        m_depart.devise = m_s.devise;
    montrerDevises();
    // Only a new donor is offered money received at once, so an edit has no need of the boxes.
    if (m_nouveau) {
        // Without the bundle there is no box to choose: the money still goes
        // in as cash, on no particular box.
        try {
            auto t = DonneesOrg::charger(m_org);
            const DonneesOrg d = co_await std::move(t);
            if (!garde)
                co_return;
            m_caisses = bailleur_form::caissesActives(d.caisses());
        } catch (...) {}
        if (!garde)
            co_return;
        if (!m_caisses.empty()) {
            // Works on m_paiement, the same object that saisieEnCours() checks and that
            // enregistrer() passes on.
            m_selecteur = new SelecteurPaiement(
                m_caisses, m_paiement, false, [this]() { actualiser(); }, m_blocCaisse);
            m_blocCaisse->layout()->addWidget(m_selecteur);
        }
        m_blocCaisse->setVisible(!m_caisses.empty());
    }
    // Sent once loading is over, even if the currencies or boxes could not be read, but not when
    // the page has gone.
    emit pret();
}

// Turns the JSON text given to fermer() back into a row. A page left without a result, an empty
// text or one that does not decode all give a null Json, so the caller has one case to test.
Json BailleurFormPage::ligneDe(const QVariant &resultat)
{
    if (!resultat.isValid() || resultat.toString().isEmpty())
        return Json();
    try {
        return json::decoder(resultat.toString());
    } catch (...) {
        return Json();
    }
}

// Looks up by object name and gives null when no line edit bears it.
QLineEdit *BailleurFormPage::champ(const QString &nom) const
{
    return findChild<QLineEdit *>(nom);
}

QLineEdit *BailleurFormPage::ligne(const QString &libelle, const QString &nom, QString bailleur_form::Saisie::*valeur)
{
    QLineEdit *e = ui::ajouterChampEtiquete(corps(), libelle, contenu());
    e->setObjectName(nom);
    // A number is read (lireChampNombre); a text by its column, below.
    ui::bornerChamp(e, nom.toStdString());
    // The text is set before connecting, so filling the field does not count as a change.
    e->setText(m_s.*valeur);
    connect(e, &QLineEdit::textChanged, this, [this, valeur](const QString &t) { m_s.*valeur = t; });
    // Enter in a one-line field adds the donor, as the button does.
    connect(e, &QLineEdit::returnPressed, this, [this] { enregistrer(); });
    if (nom == u"taux" || nom == u"duree")
        lireChampNombre(e, nom);
    return e;
}

// The reader looks at m_s when it is called, not as it was when attached, so it judges the text
// against the form's current values. enregistrer() later collects these readers through
// ChampLu::de().
void BailleurFormPage::lireChampNombre(QLineEdit *champ, const QString &cle)
{
    ui::lireChamp(champ, [this, cle](const QString &t) {
        return bailleur_form::lecture(m_s, cle, t);
    })->raisonSousLeChamp();
}

// Like listeCodes(), but adds its own label to the page and writes the chosen code to m_s. The
// first selection precedes the connection, since actualiser() cannot run before the page is built.
QComboBox *BailleurFormPage::choix(const QString &libelle, const QString &nom,
    const QList<QPair<QString, QString>> &table, QString bailleur_form::Saisie::*valeur)
{
    corps()->addWidget(ui::texte(ui::Role::Corps, libelle, contenu()));
    auto *b = new QComboBox(contenu());
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    for (const auto &[code, lib] : table)
        b->addItem(lib, code);
    b->setCurrentIndex(std::max(0, b->findData(m_s.*valeur)));
    connect(b, &QComboBox::currentIndexChanged, this, [this, b, valeur](int) {
        const QString code = b->currentData().toString();
        // An entry without a code, or no selection at all, leaves the previous value in m_s.
        if (!code.isEmpty())
            m_s.*valeur = code;
        actualiser();
    });
    corps()->addWidget(b);
    return b;
}

QPushButton *BailleurFormPage::boutonDate(const QString &nom, std::optional<QDate> bailleur_form::Saisie::*valeur,
    const QString &vide, const QString &prefixe)
{
    auto *b = new ui::BoutonTexte(vide, contenu());
    b->setObjectName(nom);
    b->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    const auto montrer = [this, b, valeur, vide, prefixe] {
        b->setText((m_s.*valeur) ? prefixe + jourFr(*(m_s.*valeur)) : vide);
    };
    // Kept so that actualiser() can rewrite the label from m_s. A date can thus change anywhere in
    // the code without knowing which button shows it.
    m_dates.append(montrer);
    montrer();
    connect(b, &QPushButton::clicked, this, [this, valeur] {
        // The calendar opens on the date already set. For an empty first instalment it proposes
        // thirty days after the grant, or after today without a grant date: a grant on 1 March
        // proposes 31 March. Other empty dates open on today.
        QDate initiale = credits::aujourdhui();
        if (m_s.*valeur)
            initiale = *(m_s.*valeur);
        else if (valeur == &bailleur_form::Saisie::premiereEcheance)
            initiale = (m_s.dateOctroi ? *m_s.dateOctroi : credits::aujourdhui()).addDays(30);
        choisirDate(valeur, initiale);
    });
    return b;
}

QCoro::Task<> BailleurFormPage::choisirDate(std::optional<QDate> bailleur_form::Saisie::*valeur, QDate initiale)
{
    QPointer<BailleurFormPage> garde(this);
    // An end that would reopen an access stays the owner's to move later.
    QDate dernier(2100, 1, 1);
    if (valeur == &bailleur_form::Saisie::dateFin && m_modifiables.finAuPlusTard)
        dernier = *m_modifiables.finAuPlusTard;
    // The opening date is brought back within the range: with a latest end of 30 June and a stored
    // end of 31 December, the calendar opens on 30 June.
    auto choisie =
        ui::choisirDate(this, QStringLiteral("Date"), QDate(2000, 1, 1), dernier, std::min(initiale, dernier));
    const std::optional<QDate> d = co_await std::move(choisie);
    // A cancelled dialog gives no date and leaves the stored one as it was.
    if (!garde || !d)
        co_return;
    m_s.*valeur = *d;
    actualiser();
}

// Only reads m_s and redraws, so change handlers can call it freely without setting off one
// another.
void BailleurFormPage::actualiser()
{
    const bool recu = bailleur_form::offreRecu(m_s, m_nouveau);
    m_blocRecu->setVisible(recu);
    m_sousTitreRecu->setText(m_s.dejaRecu
            ? QStringLiteral(
                "Il apparaît tout de suite dans la caisse, le fonds de ce bailleur et la situation financière.")
            : QStringLiteral("Plus tard : fiche du bailleur › « Fonds reçus » (par tranches si besoin)."));
    m_champRecuBloc->setVisible(m_s.dejaRecu);
    // Shows the agreement's amount in the empty field, since leaving it empty means all of it was
    // received.
    m_champRecu->setPlaceholderText(m_s.montant);
    m_blocPret->setVisible(m_s.nature == QLatin1String("pret"));
    // Lies inside the loan block, so it shows only when the nature is a loan as well.
    m_blocMode->setVisible(m_s.periodicite != QLatin1String("in_fine"));
    for (const auto &f : m_dates)
        f();
}

void BailleurFormPage::enregistrer()
{
    // Enter in a field and the shortcuts do not go through the button, so disabling it is not
    // enough to stop a second save during the first.
    if (m_occupe)
        return;
    QList<ui::ChampLu *> lus;
    // Fields in a hidden block are left out, so a loan rate typed before switching to another
    // nature cannot hold up the save. isVisibleTo(this) asks about the blocks within the page,
    // whether or not the page itself is on screen.
    for (const QLineEdit *c : findChildren<QLineEdit *>())
        if (c->isVisibleTo(this))
            lus << ui::ChampLu::de(c);
    ui::ChampLu::verifier(lus);
    const bailleur_form::Resultat r =
        bailleur_form::enregistrer(m_s, m_nouveau, m_org.is_object() ? &m_paiement : nullptr);
    if (!r.erreur.isEmpty()) {
        appli::msg(this, r.erreur);
        return;
    }
    // Without an organisation nothing is written here: the row goes back to the caller with
    // "_recu" still in it.
    if (!m_org.is_object()) {
        fermer(QVariant(qs(json::encoder(r.ligne))));
        return;
    }
    // The amount received is taken out of the row and passed on separately: the row is written to
    // the donor, while the amount becomes a cash movement in sauver().
    const double recu = json::nombre(r.ligne, "_recu");
    Json ligne = bailleur_form::ligneModifiable(r.ligne, m_modifiables);
    ligne.erase("_recu");
    sauver(std::move(ligne), recu);
}

// Saves in two steps, the donor and then its money, and can be run again after a failure. If the
// insert succeeds but queuing the money fails, m_sauve is set and m_argentEmpile is not: the next
// attempt updates that row, then queues the money.
QCoro::Task<> BailleurFormPage::sauver(Json ligne, double recu)
{
    QPointer<BailleurFormPage> garde(this);
    m_occupe = true;
    m_bouton->setEnabled(false);
    m_bouton->setIcon(ui::icone(QStringLiteral("hourglass_top"), ui::encreSurOr(), 20));
    const QString orgId = json::texte(m_org, "id");
    const QString nom = json::texte(ligne, "nom");
    // Read before the first wait: the money is queued even when the page
    // closes while the server answers.
    const bool nouveau = m_nouveau;
    const bool dejaEmpile = m_argentEmpile;
    const QString devise = m_s.devise;
    const InfoPaiement paiement = m_paiement;
    bool sansFonds = false;
    Json sauve;
    // The form stays open with what was typed whatever failed; this catch
    // also gives the button back, which a message alone would not.
    try {
        if (m_nouveau && m_sauve.is_null()) {
            ligne["organisation_id"] = u8(orgId);
            ligne["id"] = u8(m_idNouveau);
            std::function<QCoro::Task<Json>()> ecriture = [ligne]() { return bailleurs::inserer(ligne); };
            auto t = Local::net<Json>(std::move(ecriture), 15);
            const Json lignes = co_await std::move(t);
            // An answer without a row means that nothing was written, so it is handled as a
            // refusal even though the call itself raised no error.
            if (!lignes.is_array() || lignes.empty() || !lignes[0].is_object())
                throw Refus(bailleur_form::kRienModifie);
            // Inserted: from now on this form only updates that row.
            if (garde)
                m_sauve = lignes[0];
            sauve = lignes[0];
        } else {
            // After an insert by this form the id comes from the saved row; when editing, from the
            // donor the form was opened with.
            const QString id = json::valeurTexte(m_nouveau ? m_sauve : m_bailleur, "id");
            std::function<QCoro::Task<Json>()> ecriture = [id, ligne]() { return bailleurs::modifier(id, ligne); };
            auto t = Local::net<Json>(std::move(ecriture), 15);
            const Json lignes = co_await std::move(t);
            if (!lignes.is_array() || lignes.empty() || !lignes[0].is_object())
                throw Refus(bailleur_form::kRienModifie);
            sauve = lignes[0];
            // The guard is tested first: m_nouveau is a member and cannot be read once the page is
            // gone.
            if (garde && m_nouveau)
                m_sauve = sauve;
        }
        if (nouveau && recu > 0 && !dejaEmpile) {
            // Without a fund on the saved row there is nothing to attach the money to. The donor
            // stays saved, no movement is queued, and the closing message is told so.
            if (json::estNul(sauve, "fonds_id")) {
                sansFonds = true;
            } else {
                bailleurs::garderEnCopie(orgId, sauve);
                // The proof ahead of its movement, both in one write: a
                // retry after a failure queues them both, once.
                Json ops =
                    paiement.avecPreuve(orgId, bailleur_form::operationArgent(sauve, devise, orgId, paiement, recu));
                auto t = Local::empilerPlusieurs(std::move(ops));
                co_await std::move(t);
                if (garde)
                    m_argentEmpile = true;
            }
        }
    } catch (...) {
        // With the page gone there is no form to give back and nowhere to show the message, so the
        // failure ends here.
        if (!garde)
            co_return;
        m_occupe = false;
        m_bouton->setEnabled(true);
        m_bouton->setIcon(ui::icone(QStringLiteral("check"), ui::encreSurOr(), 20));
        appli::msg(this, horsligne::lisible(std::current_exception()));
        co_return;
    }
    if (!garde)
        co_return;
    // When editing, the amount is passed as 0, because no money was queued.
    appli::msg(this, bailleur_form::messageEnregistre(nom, nouveau ? recu : 0, devise, sansFonds));
    fermer(QVariant(qs(json::encoder(sauve))));
}
