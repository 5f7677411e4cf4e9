/*
 * Builds the form for a new tontine cycle and sends it to the server. One form object, m_f, is the
 * shared state: the fields, chips, date button and participants table write into it, and
 * actualiser() brings the help line, the count and the affected rows back in step with it. The
 * currency codes load on their own and cause a rebuild if the table already stands. creer() checks
 * the form, creates the cycle, then stores its fee and rules in a second call before closing the
 * page. Widgets are rebuilt at each load, so they are held through guarded pointers while m_f
 * carries the input across.
 */
#include "tontines/ui/nouvelle_tontine_page.h"
#include "platform/ui/champ_lu.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "tontines/tontine.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// From this window width the participants stand beside the settings.
constexpr int kLargeurFormulaireTontine = 1000;

// Each column named and filled: the member's box stands in the member's
// cell, the buttons that change the hands in the hands' cell.
enum ColonneParticipants { Membre, Tours, Mains };

// Adds a labelled line edit bound to valeur. The reference is kept by the connection, so valeur
// must live as long as the field; the callers pass members of m_f, which keep their address even
// when m_f's contents change.
QLineEdit *champ(QVBoxLayout *l, const QString &libelle, QString &valeur, QWidget *parent, const char *nom)
{
    QLineEdit *c = ui::ajouterChampEtiquete(l, libelle, parent);
    c->setObjectName(QString::fromLatin1(nom));
    // The text is set before textChanged is connected, so filling the field does not write back
    // into the form.
    c->setText(valeur);
    // The name, and the rules the cycle's map holds; an amount is read.
    ui::bornerChampDansCarte(c, nom);
    QObject::connect(c, &QLineEdit::textChanged, c, [&valeur](const QString &t) { valeur = t; });
    return c;
}

// An amount of the cycle: said under the field, when left, if it does not read.
void lireMontant(QLineEdit *c, const tontine::FormulaireTontine &f)
{
    // An input hint suggests a keyboard but blocks no character, so the text still has to be read
    // by lectureMontant below.
    c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The form is captured by reference, so each reading sees its present contents, such as the
    // currency chosen or the decimals that chargerCodes() stores later. The object name set in
    // champ() tells lectureMontant which amount it is reading.
    ui::lireChamp(c, [&f, nom = c->objectName()](const QString &t) {
        return tontine::lectureMontant(f, nom, t);
    })->raisonSousLeChamp();
}

} // namespace

// The parameter org is moved into the base class, so the body reads this->org() instead. The
// currency table is not loaded by the base (devises is false); chargerCodes() is started here
// without being awaited, and the form can be shown before it ends.
NouvelleTontinePage::NouvelleTontinePage(
    Json org, bool suivant, std::optional<QString> nomPropose, std::optional<Json> precedent, QWidget *parent)
    // A form: neither a sync run nor F5 reloads it over what is typed.
    : PageOrg(std::move(org), suivant ? QStringLiteral("Nouveau cycle de tontine") : QStringLiteral("Nouvelle tontine"),
        Options{
            .devises = false, .suivreSynchro = false, .bandeauSync = true, .actualisation = false, .largeurMax = 1200},
        parent),
      m_suivant(suivant), m_precedent(std::move(precedent))
{
    setObjectName(QStringLiteral("NouvelleTontinePage"));
    m_f = tontine::formulaireInitial(this->org(), nomPropose, m_precedent, credits::aujourdhui());
    chargerCodes();
}

// Loads the codes and their decimals into locals first and stores them in the page only after the
// wait. The page may be closed meanwhile, so no member is touched until garde has been checked.
QCoro::Task<> NouvelleTontinePage::chargerCodes()
{
    QPointer<NouvelleTontinePage> garde(this);
    QStringList codes;
    QHash<QString, int> decimales;
    try {
        auto t = devises::chargerDevises(org());
        const InfoDevises info = co_await std::move(t);
        codes = info.codes;
        for (const QString &c : codes)
            decimales.insert(c, info.decimalesDe(c));
    } catch (...) {
        // Without the table the choice offers the form's currency alone.
        co_return;
    }
    if (!garde)
        co_return;
    m_codes = codes;
    m_f.decimalesDevises = decimales;
    // If the form is already on screen it is rebuilt to offer the new codes. Before the first
    // build nothing is needed, since colonneReglages() will read m_codes by itself.
    if (m_table)
        recharger();
}

// Compares the form with m_depart, the copy taken at the first display. Before that display, or
// while a creation is running, there is nothing to ask about and the answer is false.
bool NouvelleTontinePage::saisieEnCours() const
{
    return m_depart && !m_occupe && tontine::saisieFaite(*m_depart, m_f);
}

// Runs at each load and builds the whole form from m_f, so what was typed survives a rebuild. The
// participants column needs m_actifs, and the closing actualiser() needs both columns, which fixes
// the order of the steps.
void NouvelleTontinePage::afficher(const DonneesOrg &d)
{
    m_actifs = tontine::membresActifs(d.membres());
    tontine::preremplir(m_f, m_suivant, m_precedent, m_actifs);
    // Taken once, after the prefill and not at later loads: a rebuild must not turn what the user
    // has typed into the new starting point, or saisieEnCours() would stop seeing it.
    if (!m_depart)
        m_depart = m_f;
    // These three describe the rows of the previous table. They are emptied before
    // colonneParticipants() fills them for the new one; a state kept from the old table could make
    // actualiserLigne() skip a row that still has to be drawn.
    m_etatLignes.clear();
    m_lignes.clear();
    m_avecMains.clear();

    auto *colonnes = new ui::Colonnes(kLargeurFormulaireTontine, contenu());
    colonnes->ajouter(colonneReglages());
    colonnes->ajouter(colonneParticipants());
    corps()->addWidget(colonnes);

    m_creer = new ui::BoutonPlein(
        m_suivant ? QStringLiteral("Lancer le cycle") : QStringLiteral("Créer la tontine"), contenu());
    m_creer->setObjectName(QStringLiteral("creer"));
    m_creer->setToolTip(QStringLiteral("Entrée"));
    // A rebuild can happen while the server is answering. The new button then starts disabled, as
    // the old one was, and creer() enables it through m_creer if the call fails.
    m_creer->setEnabled(!m_occupe);
    m_creer->installEventFilter(this);
    connect(m_creer, &QPushButton::clicked, this, [this] { creer(); });
    corps()->addWidget(m_creer);
    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Une tontine se crée avec une connexion Internet. Les cotisations peuvent "
                       "ensuite être notées hors connexion."),
        contenu()));
    corps()->addStretch(1);
    actualiser();
}

QWidget *NouvelleTontinePage::colonneReglages()
{
    auto *w = new QWidget(contenu());
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    champ(l, QStringLiteral("Nom de la tontine"), m_f.nom, w, "nom");
    lireMontant(
        champ(l, QStringLiteral("Cotisation de chaque participant, à chaque tour"), m_f.montant, w, "montant"), m_f);

    // A chip row of codes and labels; the chosen one is checked.
    const auto puces = [this, w, l](
                           const QString &titre, const tontine::Table &choix, QString &valeur, const QString &prefixe) {
        if (!titre.isEmpty())
            l->addWidget(ui::texte(ui::Role::Legende, titre, w));
        auto *groupe = new QButtonGroup(w);
        auto *flux = new ui::Flux(nullptr, 6);
        for (const auto &[code, libelle] : choix) {
            // In each chip the state is set before toggled is connected, so building the row does
            // not trigger actualiser(), which would run while the page is half built.
            auto *p = new ui::Puce(libelle, ui::Puce::Choix, w);
            p->setObjectName(prefixe + code);
            p->setCheckable(true);
            p->setChecked(code == valeur);
            groupe->addButton(p);
            // The handler outlives the table it is built from (the currency table is a local of
            // this method), so it keeps its own copy of the code.
            const QString c = code;
            connect(p, &QPushButton::toggled, this, [this, &valeur, c](bool oui) {
                // The group is exclusive, so one choice makes two chips emit toggled: the one
                // released and the one pressed. The released one is ignored, and the form is
                // written once with the new code.
                if (!oui)
                    return;
                valeur = c;
                actualiser();
            });
            flux->addWidget(p);
        }
        l->addLayout(flux);
    };
    tontine::Table devises;
    QStringList vus;
    // The form's own currency comes first, then the loaded codes without repeats or blanks. With
    // XAF in the form and EUR, XAF, USD loaded, the chips read XAF, EUR, USD; with nothing loaded,
    // XAF stands alone.
    for (const QString &c : QStringList{m_f.devise} + m_codes)
        if (!c.isEmpty() && !vus.contains(c)) {
            vus << c;
            devises << qMakePair(c, c);
        }
    puces(QString(), devises, m_f.devise, QStringLiteral("devise_"));
    puces(QStringLiteral("Fréquence"), tontine::libellesFrequence(), m_f.frequence, QStringLiteral("frequence_"));
    puces(QStringLiteral("Qui reçoit la cagnotte à chaque tour ?"), tontine::libellesModeOrdre(), m_f.modeOrdre,
        QStringLiteral("mode_"));
    m_aide = ui::texte(ui::Role::PetiteNote, QString(), w);
    m_aide->setObjectName(QStringLiteral("aideMode"));
    m_aide->setWordWrap(true);
    l->addWidget(m_aide);

    lireMontant(champ(l, QStringLiteral("Pénalité de retard (facultatif)"), m_f.penalite, w, "penalite"), m_f);
    lireMontant(champ(l, QStringLiteral("Frais retenus sur chaque cagnotte (facultatif)"), m_f.frais, w, "frais"), m_f);
    champ(l, QStringLiteral("Règle des retards (facultatif)"), m_f.retard, w, "retard");
    champ(l, QStringLiteral("Conditions de clôture (facultatif)"), m_f.cloture, w, "cloture");

    // Created without text, like the help line: actualiser() writes the date on it once the
    // columns are in place, and again after each choice.
    m_date = new ui::BoutonTexte(QString(), w);
    m_date->setObjectName(QStringLiteral("dateDebut"));
    m_date->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    connect(m_date, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
        QPointer<NouvelleTontinePage> garde(this);
        auto t =
            ui::choisirDate(this, QStringLiteral("Premier tour"), QDate(2020, 1, 1), QDate(2100, 1, 1), m_f.dateDebut);
        const std::optional<QDate> d = co_await std::move(t);
        if (!garde || !d)
            co_return;
        m_f.dateDebut = *d;
        actualiser();
    });
    l->addWidget(m_date, 0, Qt::AlignLeft);
    l->addStretch(1);
    return w;
}

QWidget *NouvelleTontinePage::colonneParticipants()
{
    auto *w = new QWidget(contenu());
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    m_resume = ui::texte(ui::Role::Fort, QString(), w);
    m_resume->setObjectName(QStringLiteral("resumeParticipants"));
    l->addWidget(m_resume);
    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Une « main » = une cotisation par tour et une cagnotte reçue. Un membre peut "
                       "prendre jusqu'à 5 mains."),
        w);
    note->setWordWrap(true);
    l->addWidget(note);

    // sans borne : une recherche, jamais enregistrée
    auto *recherche = new QLineEdit(w);
    recherche->setObjectName(QStringLiteral("recherche"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher un membre"));
    recherche->setAccessibleName(QStringLiteral("Rechercher un membre"));
    recherche->setClearButtonEnabled(true);
    connect(recherche, &QLineEdit::textChanged, this, &NouvelleTontinePage::filtrer);
    l->addWidget(recherche);

    // One row per active member, in the order of m_actifs. The third cell later holds both the
    // count and the buttons, and both it and the tours cell stay empty until actualiserLigne()
    // needs them, which keeps a long list light.
    m_table = new QTableWidget(int(m_actifs.size()), 3, w);
    m_table->setObjectName(QStringLiteral("participants"));
    m_table->setAccessibleName(QStringLiteral("Participants (Espace coche, + et − changent les mains)"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Membre"), QStringLiteral("Tours"), QStringLiteral("Mains")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setMinimumHeight(320);
    auto *entete = m_table->horizontalHeader();
    // Fixed widths: measuring 2,000 rows at each tick would cost a frame.
    entete->setSectionResizeMode(QHeaderView::Fixed);
    entete->setSectionResizeMode(Membre, QHeaderView::Stretch);
    m_table->setColumnWidth(Tours, 130);
    m_table->setColumnWidth(Mains, 140);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setUpdatesEnabled(false);
    int i = 0;
    for (const Json &m : m_actifs) {
        auto *membre = new QTableWidgetItem(
            json::valeurTexte(m, "numero") + QStringLiteral(". ") + json::valeurTexte(m, "nom_complet"));
        membre->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        membre->setData(Qt::UserRole, json::valeurTexte(m, "id"));
        membre->setCheckState(Qt::Unchecked);
        // Gives actualiser() the row of a member without searching the table. The id is also
        // stored in the item for the opposite direction, read by idDeLigne().
        m_lignes.insert(json::valeurTexte(m, "id"), i);
        m_table->setItem(i, Membre, membre);
        ++i;
    }
    m_table->setUpdatesEnabled(true);
    // "0|" is the state actualiserLigne() computes for no hands and an empty subtitle, which is
    // what a fresh row shows. Such rows are therefore skipped rather than redrawn.
    m_etatLignes = QList<QString>(m_table->rowCount(), QStringLiteral("0|"));
    m_table->installEventFilter(this);
    // Connected after the rows are filled, so building them sends nothing here. Later m_maj tells
    // the changes made by actualiser() from the user's ticks; without it a redraw would write into
    // the form and start another redraw.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_maj || it->column() != Membre)
            return;
        m_f.cocher(idDeLigne(it->row()), it->checkState() == Qt::Checked);
        actualiser();
    });
    l->addWidget(m_table, 1);
    return w;
}

// Gives an empty id when there is no table or no such row.
QString NouvelleTontinePage::idDeLigne(int ligne) const
{
    const QTableWidgetItem *it = m_table ? m_table->item(ligne, Membre) : nullptr;
    return it ? it->data(Qt::UserRole).toString() : QString();
}

// Call it after any change of m_f that did not come from a text field. It may run at any stage of
// the build: a widget that does not exist yet is skipped.
void NouvelleTontinePage::actualiser()
{
    if (m_aide)
        m_aide->setText(tontine::aideMode(m_f.modeOrdre));
    if (m_resume)
        m_resume->setText(m_f.resume());
    if (m_date)
        m_date->setText(QStringLiteral("Premier tour : ") + credits::dateFr(credits::jour(m_f.dateDebut)));
    if (!m_table)
        return;
    m_maj = true;
    // Only the rows of members who hold or held hands can change.
    QSet<QString> touches(m_f.participants.begin(), m_f.participants.end());
    // Members who held hands at the last redraw are added to those who hold some now. If A has
    // just lost the last hand, A is no longer in participants, and without this union the row
    // would keep its tick and its buttons.
    touches.unite(m_avecMains);
    for (const QString &id : touches)
        if (const auto it = m_lignes.constFind(id); it != m_lignes.cend())
            actualiserLigne(*it);
    m_avecMains = QSet<QString>(m_f.participants.begin(), m_f.participants.end());
    m_maj = false;
}

// Brings one row in line with the form. It must run with m_maj set, since the setCheckState and
// setText calls below emit itemChanged.
void NouvelleTontinePage::actualiserLigne(int ligne)
{
    const QString id = idDeLigne(ligne);
    const int mains = m_f.mains(id);
    const QString sousTitre = m_f.sousTitre(id);
    // Two hands with the subtitle S give "2|S". When that equals what the row already shows,
    // nothing is touched; otherwise the new state is recorded and the cells are updated.
    const QString etat = QString::number(mains) + QLatin1Char('|') + sousTitre;
    if (ligne < m_etatLignes.size() && m_etatLignes[ligne] == etat)
        return;
    if (ligne < m_etatLignes.size())
        m_etatLignes[ligne] = etat;
    m_table->item(ligne, Membre)->setCheckState(mains > 0 ? Qt::Checked : Qt::Unchecked);
    // The tours and hands cells are made on a member's first hand.
    if (!m_table->item(ligne, Tours)) {
        m_table->setItem(ligne, Tours, new QTableWidgetItem());
        auto *n = new QTableWidgetItem();
        QFont gras = m_table->font();
        gras.setBold(true);
        n->setFont(gras);
        m_table->setItem(ligne, Mains, n);
    }
    m_table->item(ligne, Tours)->setText(sousTitre);
    m_table->item(ligne, Mains)->setText(mains > 0 ? QString::number(mains) : QString());
    if (mains == 0) {
        // With no hand left the cell loses its buttons; they are built again if the member takes a
        // hand later.
        m_table->removeCellWidget(ligne, Mains);
        return;
    }
    // Right of the count, which shows through at the cell's left.
    auto *boutons = qobject_cast<QWidget *>(m_table->cellWidget(ligne, Mains));
    if (!boutons) {
        boutons = new QWidget(m_table);
        auto *h = new QHBoxLayout(boutons);
        h->setContentsMargins(2, 0, 6, 0);
        h->setSpacing(4);
        h->addStretch(1);
        for (const bool plus : {false, true}) {
            auto *b = new QToolButton(boutons);
            b->setObjectName((plus ? QStringLiteral("plus_") : QStringLiteral("moins_")) + id);
            b->setText(plus ? QStringLiteral("+") : QStringLiteral("−"));
            b->setToolTip(plus ? QStringLiteral("Une main de plus") : QStringLiteral("Une main de moins"));
            b->setAccessibleName(b->toolTip());
            // The buttons never take the focus, so after a click the table keeps it and Space, +
            // and − go on working on the current row.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, this, [this, id, plus] {
                plus ? m_f.plus(id) : m_f.moins(id);
                actualiser();
            });
            h->addWidget(b);
        }
        m_table->setCellWidget(ligne, Mains, boutons);
    }
    // Checked at each redraw and not only when the buttons are built, since they are kept from one
    // count to the next: the plus goes off on reaching kMainsMax and comes back below it.
    if (auto *plus = boutons->findChild<QToolButton *>(QStringLiteral("plus_") + id))
        plus->setEnabled(mains < tontine::kMainsMax);
}

// Hides rows without touching the form, so a ticked member stays a participant while filtered out.
// The cell holds number and name, so "12" or part of a name both match, in either case; blank text
// shows every row again.
void NouvelleTontinePage::filtrer(const QString &texte)
{
    const QString t = texte.trimmed();
    for (int i = 0; i < m_table->rowCount(); ++i)
        m_table->setRowHidden(i, !t.isEmpty() && !m_table->item(i, Membre)->text().contains(t, Qt::CaseInsensitive));
}

// Watches the create button and the table. Returning true consumes the key; for Space this
// matters, since the table would otherwise toggle the checkbox itself and undo the change made
// here.
bool NouvelleTontinePage::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return PageOrg::eventFilter(o, e);
    const auto *k = static_cast<QKeyEvent *>(e);
    const bool entree = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == m_creer && entree) {
        // Enter is consumed even when the button is disabled, so it cannot start a second creation
        // or travel on to another widget.
        if (m_creer->isEnabled())
            m_creer->click();
        return true;
    }
    if (o == m_table && m_table->currentRow() >= 0) {
        const QString id = idDeLigne(m_table->currentRow());
        if (k->key() == Qt::Key_Space) {
            // Space toggles: with no hand the member is ticked, with one or more the member is
            // unticked.
            m_f.cocher(id, m_f.mains(id) == 0);
        } else if (k->key() == Qt::Key_Plus || k->text() == QLatin1String("+")) {
            if (m_f.mains(id) > 0)
                m_f.plus(id);
            else
                m_f.cocher(id, true);
        } else if (k->key() == Qt::Key_Minus || k->text() == QLatin1String("-")) {
            m_f.moins(id);
        } else {
            return PageOrg::eventFilter(o, e);
        }
        actualiser();
        return true;
    }
    return PageOrg::eventFilter(o, e);
}

// Two server calls in a row: the creation decides between success and failure, and the settings
// call that follows can only add a notice. m_occupe stands from the first send to the end and
// blocks a second run.
QCoro::Task<> NouvelleTontinePage::creer()
{
    if (m_occupe)
        co_return;
    QList<ui::ChampLu *> lus;
    for (const QLineEdit *c : findChildren<QLineEdit *>())
        lus << ui::ChampLu::de(c);
    // The fields are checked first, then the form as a whole; it is the refusal of
    // verifierFormulaire that stops the send, before anything is locked.
    ui::ChampLu::verifier(lus);
    if (const std::optional<QString> erreur = tontine::verifierFormulaire(m_f)) {
        appli::msg(this, *erreur);
        co_return;
    }
    QPointer<NouvelleTontinePage> garde(this);
    m_occupe = true;
    if (m_creer)
        m_creer->setEnabled(false);
    // A copy, because the fields stay editable during the wait: the fee and rules sent by the
    // second call must belong to the same form as the cycle just created.
    const tontine::FormulaireTontine f = m_f;
    auto t = appeler(QStringLiteral("creer_tontine"), tontine::parametresCreation(orgId(), f), 25, {},
        QStringLiteral("Création impossible : %1. Il faut une connexion Internet."));
    const std::optional<Json> reponse = co_await std::move(t);
    if (!garde)
        co_return;
    // No answer to work with: the page is unlocked with the input kept, so the user can try again.
    if (!reponse) {
        m_occupe = false;
        if (m_creer)
            m_creer->setEnabled(true);
        co_return;
    }
    // Skipped when parametresParametrage gives nothing to send. The id it needs comes from the
    // answer, so this call cannot be made before or alongside the creation.
    if (const std::optional<Json> p = tontine::parametresParametrage(tontine::idCree(*reponse), f)) {
        try {
            auto reglage = Local::appeler(QStringLiteral("parametrer_tontine"), *p, 20);
            co_await std::move(reglage);
        } catch (...) {
            // The cycle exists: its fee and rules can be set again from the
            // management card, so the form still closes as created.
            appli::annoncer(tontine::kNoticeParametrage);
        }
        if (!garde)
            co_return;
    }
    m_occupe = false;
    fermer(true);
}
