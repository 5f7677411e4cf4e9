/*
 * Shows an organisation's loan products as cards and saves changes to them. The page copies the
 * products from the configuration at its first display; from then on adding, editing and toggling
 * change that copy, redraw the cards and call sauver, which queues the latest configuration with
 * the list put into it. Editing waits for a ProduitForm, which keeps its inputs in one state
 * object, m_e, and rebuilds its widgets from it when a choice changes what is shown. Page and form
 * check a QPointer before going on after a wait, because either can be destroyed meanwhile.
 */
#include "credits/ui/produits_credit_page.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "credits/produits_credit.h"
#include "engine/devises.h"
#include "engine/regles.h"
#include "pages/messages.h"
#include "platform/ui/champ_borne.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "team/equipe.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsProduits()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // loaded once: the page keeps and saves its own list
    return o;
}

} // namespace

ProduitsCreditPage::ProduitsCreditPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Produits de crédit"), optionsProduits(), parent)
{
    setObjectName(QStringLiteral("ProduitsCreditPage"));
    auto *nouveau = new ui::BoutonFlottant(QStringLiteral("Nouveau produit"), this, QStringLiteral("add"));
    nouveau->setObjectName(QStringLiteral("nouveauProduit"));
    nouveau->setToolTip(QStringLiteral("Ctrl+N"));
    connect(nouveau, &QPushButton::clicked, this, [this]() { editer(std::nullopt); });
    auto *raccourci = new QShortcut(QKeySequence::New, this);
    connect(raccourci, &QShortcut::activated, this, [this]() { editer(std::nullopt); });
}

// Can run again after the first load, and then redraws from m_produits without reading d, so
// products changed on this page are not overwritten by data that arrives later.
void ProduitsCreditPage::afficher(const DonneesOrg &d)
{
    if (!m_charge) {
        m_cfgCharge = produits_credit::_m(d.cfg());
        m_produits = produit_form::produitsDe(m_cfgCharge);
        // editer and basculer refuse to run until this is set; otherwise a save could replace the
        // organisation's products with the empty list m_produits starts with.
        m_charge = true;
    }
    dessiner();
}

// Rebuilds the whole body from m_produits. Each card's handlers keep its position in the list, so
// the cards are redrawn after a change; positions stay valid because products are replaced in
// place or appended, never removed.
void ProduitsCreditPage::dessiner()
{
    viderCorps();
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Un produit fixe les conditions d'un type de crédit (ex. « Crédit scolaire : 5 % pour la "
                       "durée, 6 mois, dégressif, de 50 à 500 USD »). En accordant un crédit, on choisit le "
                       "produit : tout se remplit, et le montant est vérifié."),
        contenu()));
    if (m_produits.empty()) {
        auto *vide = new QLabel(QStringLiteral("Aucun produit pour le moment."), contenu());
        vide->setObjectName(QStringLiteral("aucunProduit"));
        corps()->addWidget(vide);
    }
    auto *colonnes = ui::Flux::colonnes(340);
    for (int i = 0; i < int(m_produits.size()); ++i) {
        // A reference for this pass of the loop only: the lambdas below capture i, since a later
        // push_back on m_produits could leave a captured reference dangling.
        const Json &p = m_produits[size_t(i)];
        const bool desactive = produit_form::desactive(p);
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("produit"));
        carte->definirCliquable(true);
        carte->setFocusPolicy(Qt::StrongFocus);
        auto *l = new QHBoxLayout(carte);
        auto *textes = new QVBoxLayout;
        auto *titre =
            new QLabel(json::valeurTexte(p, "nom") + (desactive ? QStringLiteral(" (désactivé)") : QString()), carte);
        titre->setObjectName(QStringLiteral("titreProduit"));
        titre->setWordWrap(true);
        titre->setStyleSheet(desactive ? QStringLiteral("font-weight: 600; color: %1;").arg(theme::gris().name())
                                       : QStringLiteral("font-weight: 600;"));
        textes->addWidget(titre);
        textes->addWidget(ui::texte(ui::Role::Note, produits_credit::resumeProduit(p), carte));
        l->addLayout(textes, 1);
        auto *oeil = new QToolButton(carte);
        oeil->setObjectName(QStringLiteral("basculer"));
        oeil->setAutoRaise(true);
        oeil->setIcon(
            ui::icone(desactive ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), theme::gris()));
        oeil->setToolTip(desactive ? QStringLiteral("Réactiver") : QStringLiteral("Désactiver"));
        oeil->setAccessibleName(oeil->toolTip());
        connect(oeil, &QToolButton::clicked, this, [this, i]() { basculer(i); });
        l->addWidget(oeil, 0, Qt::AlignTop);
        connect(carte, &ui::Carte::touchee, this, [this, i]() { editer(i); });
        colonnes->addWidget(carte);
    }
    corps()->addLayout(colonnes);
    corps()->addSpacing(72); // room for the floating button
    corps()->addStretch(1);
}

QCoro::Task<> ProduitsCreditPage::editer(std::optional<int> index)
{
    if (!m_charge || !equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    // With three products, 0 to 2 pass, while -1 and 3 end here. An empty index, meaning a new
    // product, skips the test.
    if (index && (*index < 0 || *index >= int(m_produits.size())))
        co_return;
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    QPointer<ProduitsCreditPage> garde(this);
    // Json() is null, not an object, and that is how ProduitForm recognises a new product: it
    // tests is_object() for its title and for the first focus.
    auto ouverture = nav->pousser(new ProduitForm(org(), m_cfgCharge, index ? m_produits[size_t(*index)] : Json()));
    const QVariant r = co_await std::move(ouverture);
    if (!garde || !r.isValid())
        co_return;
    const Json p = json::decoder(r.toString());
    if (!p.is_object())
        co_return;
    // The index checked before the wait is still in range: the page has no step that removes a
    // product, so the list has kept its length or grown.
    if (index)
        m_produits[size_t(*index)] = p;
    else
        m_produits.push_back(p);
    dessiner();
    auto sauvegarde = sauver();
    const bool fait = co_await std::move(sauvegarde);
    if (garde && fait)
        appli::msg(this, QStringLiteral("Produit enregistré."));
}

QCoro::Task<> ProduitsCreditPage::basculer(int index)
{
    if (!m_charge || index < 0 || index >= int(m_produits.size()))
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    // Changed in memory and redrawn before the save, so the card shows its new state without
    // waiting for the queue.
    m_produits[size_t(index)] = produit_form::basculer(m_produits[size_t(index)]);
    dessiner();
    co_await sauver();
}

QCoro::Task<bool> ProduitsCreditPage::sauver()
{
    // Built on the latest configuration, a queued one included: a second
    // save before the first is sent keeps the first's products, and any
    // other setting changed meanwhile stays.
    const QString id = orgId();
    // Copied before the first wait, so this save carries the list as it stood at the call, even if
    // another edit changes m_produits while the configuration is being read.
    const Json produits = m_produits;
    // Captures the id and not this, so the read does not depend on the page staying alive. The
    // capture lives in the lambda object, not in the coroutine's frame, so id must be used before
    // the first co_await, as it is here.
    std::function<QCoro::Task<Json>()> lire = [id]() -> QCoro::Task<Json> {
        auto lecture = Local::orgDonneesPartagees(id);
        const auto bundle = co_await std::move(lecture);
        co_return produits_credit::_m(json::carte(bundle->carte(), "cfg"));
    };
    QPointer<ProduitsCreditPage> garde(this);
    auto t = agirPour<Json>(std::move(lire));
    const std::optional<Json> cfg = co_await std::move(t);
    if (!garde || !cfg)
        co_return false;
    // Joins the configuration just read with the copied list. m_cfgCharge would not do: it dates
    // from the first load and may lack settings changed since.
    auto e = empiler(operations::orgConfig(id, produit_form::cfgAvecProduits(*cfg, produits)));
    co_return co_await std::move(e);
}

// The title is chosen before produit is moved into m_produit, as the base class is built before
// the members. The form is drawn first with the currencies of the organisation and the product, so
// it can be used while chargerCodes reads the others.
ProduitForm::ProduitForm(Json org, Json cfg, Json produit, QWidget *parent)
    : ui::PageDefilante(
        produit.is_object() ? QStringLiteral("Modifier le produit") : QStringLiteral("Nouveau produit"), parent, 860),
      m_org(std::move(org)), m_cfg(std::move(cfg)), m_produit(std::move(produit))
{
    setObjectName(QStringLiteral("ProduitForm"));
    m_e = produit_form::initial(m_org, m_cfg, m_produit);
    m_codes = produit_form::codesDevises(json::texte(m_org, "devise_reference"), m_e.devise);
    dessiner();
    chargerCodes();
}

// Reads the currencies, keeps each one's decimals for the number fields, then redraws with the
// longer choice. What was typed meanwhile survives, because dessiner fills the fields from m_e.
QCoro::Task<> ProduitForm::chargerCodes()
{
    QPointer<ProduitForm> garde(this);
    QStringList codes;
    try {
        auto lecture = devises::chargerDevises(m_org);
        const InfoDevises info = co_await std::move(lecture);
        codes = info.codes;
        if (garde)
            for (const QString &c : info.codes)
                m_decimales[c] = info.decimalesDe(c);
    } catch (...) {
        // The reference currency and the product's stay the only choices.
        co_return;
    }
    if (!garde || codes.isEmpty())
        co_return;
    m_codes = produit_form::codesDevises(json::texte(m_org, "devise_reference"), m_e.devise, codes);
    dessiner();
}

// Adds a labelled number field bound to one string of m_e. texte is kept as a raw pointer and
// written long after this returns, so it must point into a member of the form, never to a local.
// nom serves three times: produit_form::lecture receives it with the text, m_refuses keeps it for
// a refused field, and dessiner uses it to put the focus back.
QLineEdit *ProduitForm::champ(const QString &libelle, QString *texte, const QString &aide, const QString &nom)
{
    auto *boite = new QWidget(contenu());
    auto *l = new QVBoxLayout(boite);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto *lib = new QLabel(libelle, boite);
    lib->setWordWrap(true);
    auto *e = new QLineEdit(*texte, boite);
    e->setObjectName(nom);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lib->setBuddy(e);
    connect(e, &QLineEdit::textEdited, this, [texte](const QString &t) { *texte = t; });
    connect(e, &QLineEdit::returnPressed, this, [this]() { enregistrer(); });
    l->addWidget(lib);
    l->addWidget(e);
    // Said under the field when it is left: letters, a negative, "5.000".
    ui::ChampLu *lu = ui::lireChamp(e, [this, nom](const QString &t) {
        // Looked up at each reading because the currency can change; it is 2 until the currencies
        // are read, or when the chosen one is not among them.
        m_e.decimales = m_decimales.value(m_e.devise, 2);
        return produit_form::lecture(m_e, nom, t);
    })->raisonSousLeChamp();
    // The form drawn again (a choice, the currencies read) says again what
    // it said.
    if (m_refuses.contains(nom))
        lu->lire();
    if (!aide.isEmpty())
        l->addWidget(ui::texte(ui::Role::PetiteNote, aide, boite));
    corps()->addWidget(boite);
    return e;
}

// Draws one exclusive choice. champ is where a click writes the code and affiche is the code shown
// as chosen; the two may differ for the repayment mode, where modeAffiche decides what to show.
void ProduitForm::puces(const QString &titre, const echeancier_credit::Libelles &table, QString *champ,
    const QString &affiche, const QString &nom, bool longs)
{
    corps()->addWidget(ui::texte(ui::Role::Note, titre, contenu()));
    // Long labels are radio buttons in columns, wrapping in a narrow window.
    auto *flux = longs ? ui::Flux::colonnes(300, 4) : new ui::Flux(nullptr, 6);
    auto *groupe = new QButtonGroup(contenu());
    for (const auto &[code, libelle] : table) {
        QAbstractButton *p = longs ? static_cast<QAbstractButton *>(new ui::RadioLong(libelle, contenu()))
                                   : static_cast<QAbstractButton *>(new ui::Puce(libelle, ui::Puce::Choix, contenu()));
        // Group and code make the name, for example penalite_fixe, so dessiner can find the same
        // chip after the rebuild and give it back the focus.
        p->setObjectName(nom + u'_' + code);
        p->setCheckable(true);
        p->setChecked(code == affiche);
        groupe->addButton(p);
        connect(p, &QAbstractButton::clicked, this, [this, champ, c = code]() {
            // Compares with the stored value, not the shown one: clicking the chip already stored
            // causes no redraw, while clicking one merely shown through affiche still stores it.
            const bool change = *champ != c;
            *champ = c;
            // Fields that depend on the choice show or hide at once; drawn
            // after the click, never under the chip being clicked.
            if (change)
                QMetaObject::invokeMethod(
                    this, [this]() { dessiner(); }, Qt::QueuedConnection);
        });
        flux->addWidget(p);
    }
    corps()->addLayout(flux);
}

// Rebuilds the form from m_e. The focus and the refusals live in the widgets, so both are noted by
// object name before viderCorps and put back on the new widgets.
void ProduitForm::dessiner()
{
    QWidget *focus = QApplication::focusWidget();
    const QString nomFocus = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    // Filled before the body is emptied and read by champ during the rebuild: a field that was
    // refused is read again and shows its reason, while the others stay quiet.
    m_refuses.clear();
    for (const QLineEdit *c : contenu()->findChildren<QLineEdit *>())
        if (const ui::ChampLu *lu = ui::ChampLu::de(c); lu && !lu->refus().isEmpty())
            m_refuses << c->objectName();
    viderCorps();
    QLineEdit *nom = ligneNom();
    ligneDevise();

    auto *bornes = new ui::Flux(nullptr, 12);
    corps()->addLayout(bornes);
    champCote(bornes, QStringLiteral("Montant minimum"), &m_e.mini, QStringLiteral("mini"));
    champCote(bornes, QStringLiteral("Montant maximum"), &m_e.maxi, QStringLiteral("maxi"));
    champ(QStringLiteral("Taux d'intérêt (%)"), &m_e.taux, {}, QStringLiteral("taux"));
    // In the mode classique the rate unit and the instalment conditions are not drawn; their
    // values stay in m_e and come back if another mode is chosen.
    const bool classique = m_e.mode == u"classique";
    if (!classique)
        puces(QStringLiteral("Le taux est…"), echeancier_credit::unitesTaux(), &m_e.unite, m_e.unite,
            QStringLiteral("unite"));
    puces(QStringLiteral("Remboursement"), produit_form::modesOfferts(m_org, m_e.echPossible), &m_e.mode,
        produit_form::modeAffiche(m_e, m_org), QStringLiteral("mode"), true);
    if (classique)
        ligneInteretOctroi();
    else
        conditionsEcheances();
    sectionRetard();
    auto *b = new ui::BoutonPlein(QStringLiteral("Enregistrer le produit"), contenu());
    b->setObjectName(QStringLiteral("enregistrerProduit"));
    connect(b, &QPushButton::clicked, this, [this]() { enregistrer(); });
    corps()->addWidget(b, 0, Qt::AlignLeft);
    corps()->addWidget(
        ui::texte(ui::Role::PetiteNote, QStringLiteral("Les crédits déjà accordés ne changent pas."), contenu()));
    corps()->addStretch(1);
    // A field that had the focus gets it back if it still exists; if the rebuild dropped it, no
    // other is chosen. With no earlier focus, a new product without a name starts on the name.
    if (QWidget *w = nomFocus.isEmpty() ? nullptr : contenu()->findChild<QWidget *>(nomFocus))
        w->setFocus();
    else if (nomFocus.isEmpty() && !m_produit.is_object() && m_e.nom.isEmpty())
        nom->setFocus();
}

QLineEdit *ProduitForm::ligneNom()
{
    auto *libNom = new QLabel(QStringLiteral("Nom du produit (ex. Crédit scolaire)"), contenu());
    auto *nom = new QLineEdit(m_e.nom, contenu());
    nom->setObjectName(QStringLiteral("nom"));
    ui::bornerChamp(nom, "nom");
    libNom->setBuddy(nom);
    connect(nom, &QLineEdit::textEdited, this, [this](const QString &t) { m_e.nom = t; });
    connect(nom, &QLineEdit::returnPressed, this, [this]() { enregistrer(); });
    corps()->addWidget(libNom);
    corps()->addWidget(nom);
    return nom;
}

void ProduitForm::ligneDevise()
{
    auto *ligneDevise = new QHBoxLayout;
    ligneDevise->addWidget(new QLabel(QStringLiteral("Devise : "), contenu()));
    auto *devise = new QComboBox(contenu());
    devise->setObjectName(QStringLiteral("devise"));
    devise->addItems(m_codes);
    devise->setCurrentText(m_e.devise);
    // Connected after addItems and setCurrentText: filling an empty combo box selects its first
    // entry, and the handler would write that over m_e.devise. The redraw updates the currency in
    // the penalty label; it is queued because it replaces the combo box that is still emitting.
    connect(devise, &QComboBox::currentTextChanged, this, [this](const QString &c) {
        m_e.devise = c;
        QMetaObject::invokeMethod(
            this, [this]() { dessiner(); }, Qt::QueuedConnection);
    });
    ligneDevise->addWidget(devise);
    ligneDevise->addStretch(1);
    corps()->addLayout(ligneDevise);
}

// Side by side when there is room.
void ProduitForm::champCote(ui::Flux *rangee, const QString &libelle, QString *texte, const QString &nom)
{
    QLineEdit *e = champ(libelle, texte, {}, nom);
    QWidget *boite = e->parentWidget();
    // champ has already put the box in the body's layout; it is taken out first, so that a single
    // layout, rangee, places it.
    corps()->removeWidget(boite);
    boite->setMinimumWidth(160);
    rangee->addWidget(boite);
}

void ProduitForm::ligneInteretOctroi()
{
    auto *ligne = new QHBoxLayout;
    auto *i = new ui::Interrupteur(contenu());
    i->setObjectName(QStringLiteral("interetOctroi"));
    i->setCheckable(true);
    i->setChecked(m_e.interetOctroi);
    connect(i, &QAbstractButton::toggled, this, [this](bool v) { m_e.interetOctroi = v; });
    auto *lib = new QLabel(QStringLiteral("Intérêt payé dès la remise du crédit"), contenu());
    lib->setBuddy(i);
    ligne->addWidget(lib, 1);
    ligne->addWidget(i);
    corps()->addLayout(ligne);
}

// A loan repaid in instalments: method, frequency, number, deferral, fee.
void ProduitForm::conditionsEcheances()
{
    puces(QStringLiteral("Intérêts calculés"), echeancier_credit::methodes(), &m_e.methode, m_e.methode,
        QStringLiteral("methode"), true);
    puces(QStringLiteral("Échéances"), echeancier_credit::frequences(), &m_e.frequence, m_e.frequence,
        QStringLiteral("frequence"));
    auto *nombres = new ui::Flux(nullptr, 12);
    corps()->addLayout(nombres);
    champCote(nombres, QStringLiteral("Nombre d'échéances"), &m_e.n, QStringLiteral("n"));
    champCote(nombres, QStringLiteral("Différé (échéances)"), &m_e.differe, QStringLiteral("differe"));
    champ(QStringLiteral("Frais de dossier (% du crédit)"), &m_e.frais,
        QStringLiteral("Retenus à la remise du crédit · vide = aucun"), QStringLiteral("frais"));
}

void ProduitForm::sectionRetard()
{
    auto *retard = new QLabel(QStringLiteral("En cas de retard"), contenu());
    retard->setStyleSheet(QStringLiteral("font-weight: 600;"));
    corps()->addWidget(retard);
    champ(QStringLiteral("Intérêt de retard (%) par période"), &m_e.tauxRetard,
        QStringLiteral("Vide = même taux que le crédit · 0 = aucun"), QStringLiteral("tauxRetard"));
    puces(QStringLiteral("Pénalité"), ConfigRetard::modes(), &m_e.penMode, m_e.penMode, QStringLiteral("penalite"));
    // Shows the field of the chosen mode alone; for other modes neither appears. Text typed in the
    // hidden field stays in m_e.
    if (m_e.penMode == u"pourcentage")
        champ(QStringLiteral("Pourcentage de la pénalité (%)"), &m_e.penTaux, {}, QStringLiteral("penTaux"));
    else if (m_e.penMode == u"fixe")
        champ(QStringLiteral("Montant de la pénalité (") + m_e.devise + u')', &m_e.penMontant, {},
            QStringLiteral("penMontant"));
}

void ProduitForm::enregistrer()
{
    // Every number field framed where its text does not read; the model
    // says the first refusal in the form's order.
    QList<ui::ChampLu *> lus;
    for (const QLineEdit *c : contenu()->findChildren<QLineEdit *>())
        lus << ui::ChampLu::de(c);
    ui::ChampLu::verifier(lus);
    // Set again just before the model's check, so the state handed over carries the decimals of
    // the currency now chosen, not those of an earlier reading.
    m_e.decimales = m_decimales.value(m_e.devise, 2);
    const auto r = produit_form::enregistrer(m_e, m_produit, horsligne::nouvelId());
    if (const QString *e = std::get_if<QString>(&r)) {
        appli::msg(this, *e);
        return;
    }
    // The map travels as its text: a QVariant holds no Json.
    fermer(QString::fromStdString(json::encoder(std::get<Json>(r))));
}
