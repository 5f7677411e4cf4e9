/*
 * Shows an organisation's cash position and lets a person record movements against it. When data
 * arrive, afficher computes one view from the funds, boxes, counts and movements, and hands its
 * parts to the currency cards and to the sections for funds, boxes and expenses. The menu, the
 * floating button and the box cards start coroutines that open a dialog or another page. For a
 * transfer or a new box, an entry structure in the coroutine's frame is filled from the dialog,
 * checked while the dialog is open, then queued through enregistrerEntree. Coroutines that touch
 * the page after waiting hold a QPointer to it, because it may be destroyed meanwhile. The free
 * functions at the top build widgets and keep no state of their own.
 */
#include "cash/ui/caisse_page.h"

#include "base/montant.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "core/periode_locale.h"
#include "engine/credits.h"
#include "cash/reunion_periode.h"
#include "cash/ui/depense_ui.h"
#include "pages/sortie.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsCaisse()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}

QColor couleurTon(caisse::Ton t)
{
    // No default label, so a compiler that checks enum switches can point out a tone added later.
    // Texte leaves the switch and shares the final return, which also serves a value outside the
    // enum.
    switch (t) {
    case caisse::Ton::Action: return theme::em();
    case caisse::Ton::Pertes: return theme::bord();
    case caisse::Ton::Gris: return theme::gris();
    case caisse::Ton::Texte: break;
    }
    return theme::texte();
}

QLabel *intertitreCaisse(const QString &texte, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Titre, texte, parent);
    l->setContentsMargins(0, 14, 0, 2);
    return l;
}

// A line of the funds or boxes: title, subtitles, and a value on the right.
QWidget *ligneCaisseFonds(QWidget *w, const QString &titre, const QList<QPair<QString, QColor>> &sous,
    const QString &petit, const QString &valeur)
{
    // The caller supplies w, so the same layout serves a plain widget for a fund and a clickable
    // card for a box. The layout is installed on w here, so w must arrive without one: Qt refuses
    // a second layout on a widget.
    auto *r = new QHBoxLayout(w);
    r->setContentsMargins(12, 8, 12, 8);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(1);
    auto *t = ui::texte(ui::Role::Valeur, titre, w);
    t->setObjectName(QStringLiteral("titre"));
    textes->addWidget(t);
    // Names follow the position in the list, not the meaning of the text. A box with a count and
    // an overrun names them sous0 and sous1; if it also has the "aussi" line, that one takes sous1
    // and the overrun becomes sous2.
    int i = 0;
    for (const auto &[texte, couleur] : sous) {
        auto *s = ui::texte(ui::Role::PetiteNote, texte, w, couleur);
        s->setObjectName(QStringLiteral("sous%1").arg(i++));
        textes->addWidget(s);
    }
    r->addLayout(textes, 1);
    auto *droite = new QVBoxLayout;
    droite->setSpacing(0);
    // Funds pass an empty caption and boxes pass "Attendu". The caption also decides the role of
    // the value below it: Valeur when it stands alone, Fort when a caption sits above it.
    if (!petit.isEmpty()) {
        auto *p = ui::texte(ui::Role::PetiteNote, petit, w);
        p->setAlignment(Qt::AlignRight);
        droite->addWidget(p);
    }
    // Several balances may wrap between them, never inside an amount.
    auto *v =
        ui::texte(petit.isEmpty() ? ui::Role::Valeur : ui::Role::Fort, Montant::insecable(valeur), w, theme::em());
    v->setObjectName(QStringLiteral("valeur"));
    v->setAlignment(Qt::AlignRight);
    droite->addWidget(v);
    // Half the line each: a wrapping value left to its own hint took a
    // narrow column and broke a few balances over two lines at any width.
    r->addLayout(droite, 1);
    return w;
}

// The expenses' table: title, date, amount in the losses colour. Each line
// is made when the table asks for it, so only the rows seen are formatted;
// the bundle the lines read is held as long as the model.
class ModeleDepensesCaisse : public QAbstractTableModel
{
public:
    // The payment group of the row's proof, empty without one.
    static constexpr int RoleGroupePaiement = Qt::UserRole + 1;
    ModeleDepensesCaisse(DonneesOrg donnees, caisse::Depenses depenses, QColor pertes, QObject *parent)
        : QAbstractTableModel(parent), m_donnees(std::move(donnees)), m_depenses(std::move(depenses)),
          m_pertes(std::move(pertes))
    {
        m_police.setWeight(QFont::Medium);
    }
    // A valid parent is a cell, and the cells of a flat table have no children, so both counts
    // must be 0 there. Without this, code that walks the model as a tree would find the whole
    // table again under each cell.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_depenses.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // An invalid index covers negative rows, so the upper bound is the one left to test before
        // ligne() indexes the expenses.
        if (!i.isValid() || i.row() >= m_depenses.size())
            return {};
        // These three roles need the formatted line; the others are answered below without making
        // it. The payment group is the same whichever column is asked, so a click on any cell of
        // the row finds the proof.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == RoleGroupePaiement) {
            const caisse::LigneDepense &l = ligne(i.row());
            if (role == RoleGroupePaiement)
                return l.groupePaiement;
            const QString texte = i.column() == 0 ? l.titre : i.column() == 1 ? l.sousTitre : l.montant;
            if (role == Qt::ToolTipRole && !l.groupePaiement.isEmpty())
                return texte + QStringLiteral("\nVoir la preuve (clic ou Entrée)");
            return texte;
        }
        if (i.column() == 2 && role == Qt::ForegroundRole)
            return m_pertes;
        if (i.column() == 2 && role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (i.column() == 2 && role == Qt::FontRole)
            return m_police;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Dépense")
            : section == 1  ? QStringLiteral("Date")
                            : QStringLiteral("Montant");
    }
    // The expense's movement row, owned.
    Json mouvement(int rang) const
    {
        // A rank outside the rows gives a default Json instead of indexing past the end, so the
        // result can be used without checking the rank first.
        return rang >= 0 && rang < m_depenses.size() ? m_depenses.mouvement(rang).enJson() : Json();
    }

private:
    // A row's three cells are asked one after another: its line is made once.
    const caisse::LigneDepense &ligne(int rang) const
    {
        // One-line cache: m_rang starts at -1, which no row equals, so the first request fills it.
        // It never needs clearing because the model offers no way to change its expenses. The
        // reference returned is overwritten as soon as another row is asked for, so it must be
        // used before that.
        if (rang != m_rang) {
            m_ligne = m_depenses[rang];
            m_rang = rang;
        }
        return m_ligne;
    }

    // Declared ahead of m_depenses on purpose: members are destroyed in reverse order, so the
    // bundle is still there while the expenses that read it go away. Nothing else in the class
    // uses it, yet removing it would end that guarantee.
    DonneesOrg m_donnees;
    caisse::Depenses m_depenses;
    QColor m_pertes;
    QFont m_police;
    mutable int m_rang = -1;
    mutable caisse::LigneDepense m_ligne;
};

// The currencies side by side where the window is wide.
QWidget *cartesDevises(const QList<caisse::CarteDevise> &cartes, QWidget *parent)
{
    auto *grille = new QWidget(parent);
    grille->setObjectName(QStringLiteral("cartesDevises"));
    auto *flux = ui::Flux::colonnes(300, 12);
    grille->setLayout(flux);
    for (const caisse::CarteDevise &c : cartes) {
        auto *carte = new ui::Carte(grille);
        carte->setObjectName(QStringLiteral("carte_") + c.code);
        auto *l = new QVBoxLayout(carte);
        l->setContentsMargins(16, 12, 16, 12);
        auto *code = ui::texte(ui::Role::Chiffre, c.code, carte);
        code->setObjectName(QStringLiteral("code"));
        l->addWidget(code);
        for (const caisse::LigneResume &r : c.lignes)
            l->addWidget(ui::ligneValeur(r.libelle, r.valeur, carte, couleurTon(r.ton)));
        if (!c.note.isEmpty()) {
            auto *n = ui::texte(ui::Role::PetiteNote, c.note, carte);
            n->setObjectName(QStringLiteral("note"));
            l->addWidget(n);
        }
        if (!c.depasse.isEmpty()) {
            auto *n = ui::texte(ui::Role::PetiteNote, c.depasse, carte, theme::bord());
            n->setObjectName(QStringLiteral("depasse"));
            l->addWidget(n);
        }
        // Takes up any spare height, so the lines stay together at the top when the card is taller
        // than its content.
        l->addStretch(1);
        flux->addWidget(carte);
    }
    return grille;
}

// --- Transfer dialog ---------------------------------------------------------------

// The fields of the transfer dialog read once it closes.
struct ChampsTransfert
{
    // Borrowed pointers: the dialog is the parent of these widgets, so none of them may be used
    // once it is destroyed.
    ui::DialogueSaisie *dlg = nullptr;
    QComboBox *devise = nullptr;
    QLineEdit *montant = nullptr, *motif = nullptr;
};

QComboBox *selecteurTransfert(
    ui::DialogueSaisie *dlg, const QString &libelle, const QString &nom, const Json &candidats, const QString &choisi)
{
    QVBoxLayout *c = dlg->corps();
    c->addWidget(ui::texte(ui::Role::PetiteNote, libelle, dlg));
    auto *combo = new QComboBox(dlg);
    combo->setObjectName(nom);
    combo->setAccessibleName(libelle);
    for (const Json &x : candidats)
        combo->addItem(json::valeurTexte(x, "nom"), json::valeurTexte(x, "id"));
    // An id that is not among the candidates gives -1, which leaves the list with nothing
    // selected; its current data then reads as an empty string rather than as some other box or
    // fund.
    combo->setCurrentIndex(combo->findData(choisi));
    c->addWidget(combo);
    return combo;
}

// The amount and its currency on one row.
void rangMontantTransfert(ChampsTransfert &f, const QStringList &devisesChoix, const QString &choisie)
{
    auto *rang = new QHBoxLayout;
    auto *colMontant = new QVBoxLayout;
    // sans borne : un montant, lu à l'enregistrement
    f.montant = ui::ajouterChampEtiquete(colMontant, QStringLiteral("Montant"), f.dlg);
    f.montant->setObjectName(QStringLiteral("montant"));
    // A hint for on-screen keyboards, not a filter: other characters can still be typed, and the
    // text is checked when the person validates.
    f.montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rang->addLayout(colMontant, 1);
    f.devise = new QComboBox(f.dlg);
    f.devise->setObjectName(QStringLiteral("devise"));
    f.devise->setAccessibleName(QStringLiteral("Devise"));
    f.devise->addItems(devisesChoix);
    // A currency missing from the list gives -1, raised to 0, so the first one is selected.
    f.devise->setCurrentIndex(std::max<qsizetype>(0, devisesChoix.indexOf(choisie)));
    rang->addWidget(f.devise, 0, Qt::AlignBottom);
    f.dlg->corps()->addLayout(rang);
}

// The transaction of the bank or mobile-money side, redrawn with the
// boxes chosen: the returned function draws it again.
std::function<void()> coteExterneTransfert(ui::DialogueSaisie *dlg, caisse::SaisieTransfert &s)
{
    auto *externe = new QWidget(dlg);
    externe->setObjectName(QStringLiteral("coteExterne"));
    auto *colExterne = new QVBoxLayout(externe);
    colExterne->setContentsMargins(0, 0, 0, 0);
    dlg->corps()->addWidget(externe);
    // The returned function keeps a reference to s and plain pointers to the dialog and its
    // container, so it must not be called after either is gone. It is copied into the handlers of
    // the two lists, which have the dialog as their context object.
    return [&s, externe, colExterne, dlg]() {
        // takeAt hands the layout item over, so it is deleted here. That does not delete the
        // widget it carries, which is released with deleteLater so that an event still being
        // handled in it can finish first.
        while (QLayoutItem *it = colExterne->takeAt(0)) {
            if (QWidget *w = it->widget())
                w->deleteLater();
            delete it;
        }
        // With no external side the container is emptied and hidden, and no transaction fields are
        // built. Going from a bank box to one without such a side therefore leaves no old field
        // behind.
        externe->setVisible(s.paiement.externe());
        if (!s.paiement.externe())
            return;
        colExterne->addWidget(ui::texte(ui::Role::PetiteNote,
            s.paiement.canal == u"banque" ? QStringLiteral("Côté banque") : QStringLiteral("Côté Mobile Money"),
            externe));
        auto *champs = new ChampsTransaction(s.paiement, {}, externe);
        colExterne->addWidget(champs);
        dlg->adjustSize();
    };
}

// The transfer dialog over the entry s and the candidates (both outlive it).
ChampsTransfert dialogueTransfert(
    QWidget *page, caisse::SaisieTransfert &s, const Json &candidats, const QStringList &devisesChoix)
{
    const bool entreCaisses = s.entreCaisses;
    const QString titre =
        entreCaisses ? QStringLiteral("Transfert entre caisses") : QStringLiteral("Transfert entre fonds");
    ChampsTransfert f;
    f.dlg = new ui::DialogueSaisie(page, titre, QString(), QStringLiteral("Valider"));
    ui::DialogueSaisie *dlg = f.dlg;
    dlg->setObjectName(QStringLiteral("dialogueTransfert"));
    // Wide enough for the transaction fields' labels on a desktop.
    dlg->setMinimumWidth(std::clamp(page->window()->width() - 48, 380, 520));
    QComboBox *de = selecteurTransfert(dlg, QStringLiteral("De"), QStringLiteral("source"), candidats, s.source);
    QComboBox *vers =
        selecteurTransfert(dlg, QStringLiteral("Vers"), QStringLiteral("destination"), candidats, s.destination);
    rangMontantTransfert(f, devisesChoix, s.devise);
    f.motif = ui::ajouterChampEtiquete(dlg->corps(), QStringLiteral("Motif du transfert"), dlg);
    f.motif->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(f.motif, "motif");

    // First drawing, for the channel already set in s. Later ones come from changement, when the
    // channel or its box differs.
    const std::function<void()> dessinerExterne = coteExterneTransfert(dlg, s);
    dessinerExterne();
    // Source and destination are written into s as soon as a list changes, so the check made on
    // validation reads just the amount, the reason and the currency from the fields. The handler
    // is connected after both lists are filled and preselected, so building them does not trigger
    // it.
    const auto changement = [&s, &candidats, de, vers, dessinerExterne, entreCaisses]() {
        s.source = de->currentData().toString();
        s.destination = vers->currentData().toString();
        if (!entreCaisses)
            return;
        // Channel and box are compared before and after majCanal, a missing box counting as empty
        // text. Redrawing replaces the transaction fields, so a change that leaves both as they
        // were must not do it, or what was typed there would be lost.
        const QString avant = s.paiement.canal + s.paiement.caisseId.value_or(QString());
        caisse::majCanal(s.paiement, candidats, s.source, s.destination);
        if (avant != s.paiement.canal + s.paiement.caisseId.value_or(QString()))
            dessinerExterne();
    };
    QObject::connect(de, &QComboBox::currentIndexChanged, dlg, changement);
    QObject::connect(vers, &QComboBox::currentIndexChanged, dlg, changement);
    return f;
}

caisse::CadreTransfert cadreTransfert(const QString &orgId, const DonneesOrg &d, const Json &candidats,
    const QString &devise, bool entreCaisses, const caisse::DecimalesDe &dec)
{
    // Gathers what the decision needs besides the typed entry: who, which day, the decimals of the
    // chosen currency, the candidates and the ids. It depends on the currency, so it is built
    // again at each check of the dialog.
    caisse::CadreTransfert cadre;
    cadre.orgId = orgId;
    cadre.utilisateur = Local::utilisateurActuel();
    cadre.aujourdhui = credits::aujourdhui();
    cadre.decimales = dec(devise);
    cadre.candidats = candidats;
    // Fund balances are worked out for a transfer between funds. Between boxes they stay unset
    // here, and what the source box holds is examined later, in confirmerSortieTransfert.
    if (!entreCaisses)
        cadre.soldesFonds = caisse::soldesFonds(d.mouvements(), d.fonds(), dec);
    // Fresh ids on each call, hence on each try. Those of a refused try are dropped with its
    // frame, and the rows queued carry the ids of the try that was accepted.
    cadre.transfertId = horsligne::nouvelId();
    cadre.idSortie = horsligne::nouvelId();
    cadre.idEntree = horsligne::nouvelId();
    return cadre;
}

// --- New cash box dialog ------------------------------------------------------------

QButtonGroup *pucesTypesCaisse(ui::DialogueSaisie *dlg, const QString &choisi)
{
    // A QButtonGroup is exclusive by default: checking one chip releases the previous one, so a
    // single type is selected at a time.
    auto *types = new QButtonGroup(dlg);
    auto *fluxTypes = new ui::Flux(nullptr, 6);
    for (const auto &[code, libelle] : caisse::typesCaisse()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, dlg);
        // The name carries the type's code: ajouterCaisse reads it back by dropping the five
        // characters of "type_". Changing the prefix here means changing that cut as well.
        p->setObjectName(QStringLiteral("type_") + code);
        p->setCheckable(true);
        p->setChecked(code == choisi);
        types->addButton(p);
        fluxTypes->addWidget(p);
    }
    dlg->corps()->addLayout(fluxTypes);
    return types;
}

// The operators' chips, shown for a mobile-money box; their group.
QPair<QWidget *, QButtonGroup *> pucesOperateurs(ui::DialogueSaisie *dlg, const QString &choisi)
{
    auto *operateurs = new QWidget(dlg);
    operateurs->setObjectName(QStringLiteral("operateurs"));
    auto *fluxOps = new ui::Flux(operateurs, 6);
    auto *groupeOps = new QButtonGroup(dlg);
    for (const QString &o : caisse::operateursMobileMoney()) {
        // The chip's text is itself the value kept as the operator, read back with text() in
        // ajouterCaisse. A translated or shortened label would change what is recorded.
        auto *p = new ui::Puce(o, ui::Puce::Choix, operateurs);
        p->setObjectName(QStringLiteral("operateur_") + o);
        p->setCheckable(true);
        p->setChecked(o == choisi);
        p->setFont(ui::police(0.9));
        groupeOps->addButton(p);
        fluxOps->addWidget(p);
    }
    dlg->corps()->addWidget(operateurs);
    return {operateurs, groupeOps};
}

// The account fields of a bank or mobile-money box.
struct ChampsDistance
{
    QWidget *cadre = nullptr;
    QLineEdit *numero = nullptr, *titulaire = nullptr;
    QLabel *etiquetteNumero = nullptr;
};

ChampsDistance champsDistance(ui::DialogueSaisie *dlg)
{
    ChampsDistance f;
    f.cadre = new QWidget(dlg);
    f.cadre->setObjectName(QStringLiteral("champsDistance"));
    auto *colDistance = new QVBoxLayout(f.cadre);
    colDistance->setContentsMargins(0, 0, 0, 0);
    // The account wording is a starting point: redessiner in ajouterCaisse replaces the
    // placeholder, the accessible name and the label together, according to the type chosen.
    f.numero = ui::champSaisie(QStringLiteral("Numéro de compte (facultatif)"), f.cadre);
    f.numero->setObjectName(QStringLiteral("numero"));
    ui::bornerChamp(f.numero, "numero_compte");
    f.etiquetteNumero = ui::etiqueter(f.numero, f.cadre);
    f.etiquetteNumero->setObjectName(QStringLiteral("etiquetteNumero"));
    colDistance->addWidget(f.etiquetteNumero);
    colDistance->addWidget(f.numero);
    f.titulaire = ui::ajouterChampEtiquete(colDistance, QStringLiteral("Titulaire du compte (facultatif)"), f.cadre);
    f.titulaire->setObjectName(QStringLiteral("titulaire"));
    ui::bornerChamp(f.titulaire, bornes_textes::kBorneNom);
    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Le numéro sert aux membres qui paient à distance (il apparaît dans les rappels). Nuvra "
                       "n'est pas encore relié aux opérateurs : chaque opération s'enregistre ici avec le numéro "
                       "de la transaction."),
        f.cadre);
    note->setObjectName(QStringLiteral("noteDistance"));
    colDistance->addWidget(note);
    dlg->corps()->addWidget(f.cadre);
    return f;
}

} // namespace

// The buttons and shortcuts are made once, from the actions granted for the organisation. Without
// the matching action the menu button or the expense button is not created, and the other methods
// test those pointers to know whether the feature exists.
CaissePage::CaissePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Caisse, fonds et dépenses"), optionsCaisse(), parent)
{
    setObjectName(QStringLiteral("CaissePage"));
    const caisse::ActionsCaisse a = caisse::actionsCaisse(this->org());
    if (a.menu) {
        // The lambda reads m_boutonMenu when it runs, not when it is created, so it may name the
        // member that this very statement is still assigning.
        m_boutonMenu = barre()->ajouterAction(ui::icone(QStringLiteral("more_vert"), Qt::white),
            QStringLiteral("Menu (touche Menu)"), [this]() { montrerMenu(m_boutonMenu); });
        m_boutonMenu->setObjectName(QStringLiteral("menuCaisse"));
        auto *touche = new QShortcut(QKeySequence(Qt::Key_Menu), this);
        connect(touche, &QShortcut::activated, this, [this]() { montrerMenu(m_boutonMenu); });
    }
    if (a.depense) {
        m_depense = new ui::BoutonFlottant(QStringLiteral("Dépense"), this, QStringLiteral("remove_circle_outline"));
        m_depense->setObjectName(QStringLiteral("boutonDepense"));
        m_depense->setToolTip(QStringLiteral("Nouvelle dépense (Ctrl+D)"));
        connect(m_depense, &QPushButton::clicked, this, [this]() { depense(); });
        auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
        connect(raccourci, &QShortcut::activated, this, [this]() { depense(); });
        // An empty strip at the bottom of the page's layout, of zero height for now. On a narrow
        // page laisserPlaceBouton makes it tall enough for the button to stand on.
        m_placeBouton = new QWidget(this);
        m_placeBouton->setObjectName(QStringLiteral("placeBoutonDepense"));
        m_placeBouton->setFixedHeight(0);
        layout()->addWidget(m_placeBouton);
        // The strip was created after the button and would be stacked above it, being a later
        // sibling; raising the button keeps it visible and clickable.
        m_depense->raise();
    }
}

int CaissePage::decDe(const QString &code) const
{
    // Two decimals are assumed as long as the currency table is not loaded.
    return devisesChargees() ? devises().decimalesDe(code) : 2;
}

caisse::DecimalesDe CaissePage::decimales() const
{
    return caisse::decimalesDe(devisesChargees() ? &devises() : nullptr);
}

void CaissePage::afficher(const DonneesOrg &d)
{
    // The funds are completed before the view is computed, so the cards and the funds section come
    // from the same list. The counts are likewise merged with those of the meetings before being
    // passed on.
    const Json fonds = caisse::fondsAvecBailleurs(d.fonds(), caisse::fondsDesBailleurs(orgId()));
    const caisse::VueCaisse v = caisse::vueCaisse(d.colonnes(), d.mouvements(), fonds, d.caisses(),
        caisse::comptagesAvecReunions(d.comptages(), d.reunions(), d.caisses()),
        json::valeurTexte(org(), "devise_reference"), decimales());
    corps()->addWidget(cartesDevises(v.cartes, contenu()));
    sectionFonds(v.fonds);
    sectionCaisses(v.caisses);
    sectionDepenses(d, v.depenses);
    corps()->addSpacing(m_depense ? 72 : 16); // room for the floating button
    corps()->addStretch(1);
    // The body is shown once it is filled, and the room for the button is worked out last because
    // it measures the content's position and width on the page.
    montrerCorps();
    laisserPlaceBouton();
}

void CaissePage::sectionFonds(const QList<caisse::LigneFonds> &lignes)
{
    corps()->addWidget(intertitreCaisse(QStringLiteral("Fonds"), contenu()));
    if (lignes.isEmpty())
        corps()->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucun fonds défini."), contenu()));
    for (const caisse::LigneFonds &f : lignes) {
        auto *w = new QWidget(contenu());
        w->setObjectName(QStringLiteral("fonds_") + f.id);
        QList<QPair<QString, QColor>> sous{{f.sousTitre, theme::gris()}};
        if (!f.depasse.isEmpty())
            sous << qMakePair(f.depasse, theme::bord());
        corps()->addWidget(ligneCaisseFonds(w, f.nom, sous, QString(), f.soldes));
    }
}

void CaissePage::sectionCaisses(const QList<caisse::LigneCaisse> &lignes)
{
    corps()->addWidget(intertitreCaisse(QStringLiteral("Caisses"), contenu()));
    if (lignes.isEmpty())
        corps()->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucune caisse définie."), contenu()));
    for (const caisse::LigneCaisse &c : lignes) {
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("caisse_") + c.id);
        carte->definirCliquable(true);
        carte->setToolTip(QStringLiteral("Compter cette caisse"));
        QList<QPair<QString, QColor>> sous{{c.comptage, couleurTon(c.tonComptage)}};
        if (!c.aussi.isEmpty())
            sous << qMakePair(c.aussi, theme::gris());
        if (!c.depasse.isEmpty())
            sous << qMakePair(c.depasse, theme::bord());
        ligneCaisseFonds(carte, c.titre, sous, QStringLiteral("Attendu"), c.attendu);
        // Copied because c belongs to the view computed in afficher, which is gone by the time
        // someone clicks the card.
        const QString id = c.id;
        connect(carte, &ui::Carte::touchee, this, [this, id]() { ouvrirComptage(id); });
        corps()->addWidget(carte);
    }
}

void CaissePage::sectionDepenses(const DonneesOrg &d, const caisse::Depenses &lignes)
{
    corps()->addWidget(intertitreCaisse(QStringLiteral("Dépenses"), contenu()));
    // Cleared before the early return: with no expenses no table is made, and the member would
    // otherwise still point to the table of an earlier display.
    m_table = nullptr;
    if (lignes.isEmpty()) {
        auto *aucune = ui::texte(ui::Role::Note, QStringLiteral("Aucune dépense."), contenu());
        aucune->setObjectName(QStringLiteral("aucuneDepense"));
        corps()->addWidget(aucune);
        return;
    }
    m_table = new QTableView(contenu());
    m_table->setObjectName(QStringLiteral("depenses"));
    // A model over the lines: an organisation may hold tens of thousands
    // of expenses, an item per cell would take long to build.
    auto *modele = new ModeleDepensesCaisse(d, lignes, theme::bord(), m_table);
    m_table->setModel(modele);
    // Sent for any activated row, with or without a proof, and carries the whole movement. The
    // model is a child of the table that emits the signal, so the captured pointer lasts as long
    // as the connection.
    connect(m_table, &QTableView::activated, this,
        [this, modele](const QModelIndex &i) { emit depenseActivee(modele->mouvement(i.row())); });
    m_table->verticalHeader()->hide();
    // Rows keep the default height. The total height computed below relies on it, and the view
    // need not measure the content of each row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    m_table->setColumnWidth(
        1, m_table->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 · pendant une réunion")) + 16);
    // Widths are measured on sample texts in the table's own font: here nine digits, two decimals
    // and a three-letter code, plus 16 pixels of margin. A longer amount is cut with an ellipsis,
    // but the column can be widened and the tooltip gives the full text.
    m_table->setColumnWidth(2, m_table->fontMetrics().horizontalAdvance(QStringLiteral("− 000 000 000,00 XXX")) + 16);
    // At most some fifteen rows before the table scrolls on its own.
    const int hauteurLigne = m_table->verticalHeader()->defaultSectionSize();
    // With 3 expenses the table is as high as its header, 3 rows and 4 pixels; with 200 it stops
    // at 15 rows and scrolls.
    const int nombre = std::min<int>(int(lignes.size()), 15);
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() + hauteurLigne * nombre + 4);
    // A row with a proof opens it, by a click or Enter.
    const auto voir = [this](const QModelIndex &i) {
        const QString groupe = i.data(ModeleDepensesCaisse::RoleGroupePaiement).toString();
        if (!groupe.isEmpty())
            paiements::voirPreuve(this, orgId(), Json{{"groupe_paiement", u8(groupe)}});
    };
    connect(m_table, &QAbstractItemView::clicked, this, voir);
    // Enter; a double click has already opened it with its first click.
    connect(m_table, &QAbstractItemView::activated, this, [voir](const QModelIndex &i) {
        // An activation raised by a double click finds the mouse button still down, whereas Enter
        // finds none. Without this test a double click would open the proof twice.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            voir(i);
    });
    corps()->addWidget(m_table);
}

// The adjustment waits for the next turn of the event loop. The page is the timer's context
// object, so the call is dropped if the page is destroyed first.
void CaissePage::resizeEvent(QResizeEvent *e)
{
    PageOrg::resizeEvent(e);
    // Once the scrolling area has its new width.
    QTimer::singleShot(0, this, [this]() { laisserPlaceBouton(); });
}

void CaissePage::laisserPlaceBouton()
{
    if (!m_depense)
        return;
    QMargins marges = corps()->contentsMargins();
    int droite = 16;
    // Below the rail's width the column takes the whole width: the body
    // stops above a strip the button stands on, so that it never hides an
    // amount (nor the "Attendu" of a box) whatever the scrolling.
    const bool etroite = width() < ui::NavigationBas::largeurRail;
    // On a narrow page a button 48 high gives a strip of 72. On a wide one the strip goes back to
    // 0 and the right margin below does the work, so that widening the window undoes the narrow
    // layout.
    const int bande = etroite ? m_depense->sizeHint().height() + 24 : 0;
    if (m_placeBouton->height() != bande)
        m_placeBouton->setFixedHeight(bande);
    if (!etroite) {
        // The margin is the overlap between the content and the button, plus 12. On a page 1000
        // wide with a button of 140, the button starts at 844: content ending at 900 gets 900 -
        // 844 + 12 = 68, while content ending at 700 gives a negative number and keeps the usual
        // 16.
        const int finContenu = contenu()->mapTo(this, QPoint(contenu()->width(), 0)).x();
        const int debutBouton = width() - m_depense->sizeHint().width() - 16;
        droite = std::max(16, finContenu - debutBouton + 12);
    }
    // Set only when the value differs, like the strip above, so a call that changes nothing does
    // not start another layout pass.
    if (marges.right() != droite) {
        marges.setRight(droite);
        corps()->setContentsMargins(marges);
    }
}

void CaissePage::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_boutonMenu) {
        PageOrg::contextMenuEvent(e);
        return;
    }
    // A right click opens the menu at the pointer, which a null widget stands for. A request from
    // the keyboard has no meaningful pointer position, so the menu goes under its button.
    montrerMenu(e->reason() == QContextMenuEvent::Mouse ? nullptr : m_boutonMenu);
}

// Makes a new menu on each call, or returns null when the page has no menu button. The menu
// deletes itself on closing, so a caller must not keep the pointer beyond that.
QMenu *CaissePage::menu()
{
    if (!m_boutonMenu)
        return nullptr;
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("menuCaisse"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setMaximumWidth(std::max(200, window()->width() - 16));
    m->addAction(QStringLiteral("Transfert entre fonds"), this, [this]() { transfert(false); });
    m->addAction(QStringLiteral("Transfert entre caisses"), this, [this]() { transfert(true); });
    m->addAction(
        QStringLiteral("Ajouter une caisse (espèces, banque, Mobile Money)"), this, [this]() { ajouterCaisse(); });
    m->addAction(QStringLiteral("Rapprochement Mobile Money et banque"), this, [this]() { ouvrirRapprochement(); });
    return m;
}

void CaissePage::montrerMenu(QWidget *sous)
{
    QMenu *m = menu();
    if (!m)
        return;
    if (!sous) {
        m->popup(QCursor::pos());
        return;
    }
    // Right-aligned under its button, inside the window.
    const QSize taille = m->sizeHint();
    QPoint pos = sous->mapTo(window(), QPoint(sous->width() - taille.width(), sous->height()));
    // Keeps 8 pixels on either side. In a window 360 wide, a menu of 344 under a button ending at
    // 350 would start at 6 and is moved to 8. The inner max matters when the menu is nearly as
    // wide as the window: std::clamp needs its upper bound not to be below the lower one.
    pos.setX(std::clamp(pos.x(), 8, std::max(8, window()->width() - taille.width() - 8)));
    m->popup(window()->mapToGlobal(pos));
}

QCoro::Task<> CaissePage::depense()
{
    if (!estCharge())
        co_return;
    QPointer<CaissePage> garde(this);
    std::optional<InfoDevises> table;
    if (devisesChargees())
        table = devises();
    auto saisie = caisse::saisirDepense(this, org(), donnees(), table);
    const std::optional<Json> ligne = co_await std::move(saisie);
    // The page may have been destroyed while the entry was open, so the guard is tested before any
    // member is used. An empty result means there is no new expense to show, and the page stays as
    // it is.
    if (garde && ligne)
        recharger();
}

QCoro::Task<> CaissePage::ouvrirComptage(QString caisseId)
{
    QPointer<CaissePage> garde(this);
    // A copy of the organisation takes the box's id for the counting page; the page's own
    // organisation is left without it.
    Json o = org();
    o["caisse_id"] = u8(caisseId);
    auto attente =
        navigateur()->pousser(registre::creer(QStringLiteral("ComptagePage"), o, QStringLiteral("Contrôle de caisse")));
    co_await std::move(attente);
    // Reloads without looking at a result, since the counting page may have changed what is
    // displayed here.
    if (garde)
        recharger();
}

QCoro::Task<> CaissePage::ouvrirRapprochement()
{
    QPointer<CaissePage> garde(this);
    auto attente = navigateur()->pousser(registre::creer(
        QStringLiteral("RapprochementPage"), org(), QStringLiteral("Rapprochement Mobile Money et banque")));
    co_await std::move(attente);
    if (garde)
        recharger();
}

// --- Transfers ----------------------------------------------------------------

QCoro::Task<> CaissePage::transfert(bool entreCaisses)
{
    if (!estCharge() || !equipe::verifierDroit(this, org(), QStringLiteral("transfert")))
        co_return;
    // Kept in the coroutine's frame for the whole entry. The dialog's handlers and the steps below
    // hold references to d, s and candidats while the coroutine is suspended, so these must stay
    // locals that outlive the last wait.
    const DonneesOrg d = donnees();
    const caisse::DecimalesDe dec = decimales();
    const Json candidats = caisse::candidatsTransfert(entreCaisses ? d.caisses() : d.fonds());
    // Must stay ahead of the preselection below, which reads the first two candidates and so needs
    // at least two of them.
    if (const auto refus = caisse::refusCandidats(candidats, entreCaisses)) {
        appli::msg(this, *refus);
        co_return;
    }
    const QString reference = json::valeurTexte(org(), "devise_reference");
    caisse::SaisieTransfert s;
    s.entreCaisses = entreCaisses;
    s.source = json::valeurTexte(candidats[0], "id");
    s.destination = json::valeurTexte(candidats[1], "id");
    s.devise = reference;
    // The channel is worked out for the two preselected boxes before the dialog is built, because
    // dialogueTransfert draws the external side from it straight away.
    if (entreCaisses)
        caisse::majCanal(s.paiement, candidats, s.source, s.destination);
    const QStringList devisesChoix = caisse::devisesTransfert(
        devisesChargees() ? &devises() : nullptr, reference, caisse::calculerCaisse(d.mouvements(), dec));

    const ChampsTransfert f = dialogueTransfert(this, s, candidats, devisesChoix);
    // Every check runs with the dialog open, the queueing too: a refusal is
    // shown in it, once, with what was typed.
    std::optional<caisse::DecisionTransfert> decidee;
    int decimales = 0;
    f.dlg->definirVerification([&]() -> std::optional<QString> {
        // Forgets the decision of the previous try, so that a refusal further down cannot leave an
        // older accepted one in place.
        decidee.reset();
        s.texteMontant = f.montant->text();
        s.motif = f.motif->text();
        s.devise = f.devise->currentText();
        // Comes first among the checks: an amount refused for its size never reaches the decision.
        // The decimals are those of the currency selected now, which may have changed since the
        // last try.
        if (std::optional<QString> refus = Montant::refusTaille(s.texteMontant, s.devise, dec(s.devise)))
            return refus;
        const caisse::CadreTransfert cadre = cadreTransfert(orgId(), d, candidats, s.devise, entreCaisses, dec);
        caisse::DecisionTransfert decision = caisse::deciderTransfert(s, cadre);
        std::optional<QString> refus = decision.refus;
        // Each later check runs only if nothing has refused so far, so the person sees the first
        // reason alone. The limits need the amount computed by the decision, hence their place
        // after it.
        if (!refus)
            refus = equipe::refusLimites(org(), s.devise, decision.montant);
        // Dated today: refused on a closed period before anything (its
        // proof included) is queued.
        if (!refus)
            if (const std::optional<QString> close = compta_ui::refusPeriode(d.cles(), cadre.aujourdhui))
                refus = periode_locale::sansDate(*close);
        if (refus)
            return refus;
        decimales = cadre.decimales;
        decidee = std::move(decision);
        return std::nullopt;
    });
    Json sortie;
    pages::EtapesSaisie etapes;
    etapes.retenir = [&]() {
        if (!decidee)
            return false;
        // A separate copy, since the confirmation writes a note into it. Taking it again from the
        // decision each time keeps the note of an abandoned try out of the next one. The two steps
        // after this one read the decision, so they may run only once this has returned true.
        sortie = decidee->sortie;
        return true;
    };
    etapes.confirmer = [&]() { return confirmerSortieTransfert(d, s, *decidee, decimales, sortie); };
    // The proof ahead of the two rows, all in one write.
    etapes.enregistrer = [&]() {
        // The local outgoing row is queued, not the one in the decision, because it carries the
        // notes of what was confirmed.
        return enregistrerEntree(
            s.paiement.avecPreuve(orgId(), operations::mouvements(orgId(), Json::array({sortie, decidee->entree}))),
            QStringLiteral("Transfert enregistré (deux mouvements liés)."));
    };
    auto formulaire = pages::attendreSaisie(this, f.dlg->tenue(), std::move(etapes));
    co_await std::move(formulaire);
}

QCoro::Task<std::optional<QString>> CaissePage::enregistrerEntree(Json operations, QString succes)
{
    // Dated today, with no day to choose.
    auto envoi = empilerOuRefus(std::move(operations), QString(), std::move(succes));
    const std::optional<QString> refus = co_await std::move(envoi);
    // An empty result means the entry was queued; a text is the refusal to show in the dialog that
    // is still open.
    co_return refus ? std::optional<QString>(periode_locale::sansDate(*refus)) : std::nullopt;
}

// Returns nothing when the transfer may go on, or the text that stops it. The parameters are
// references used after a wait, so they must belong to a caller that is itself waiting for this
// coroutine, as the locals of transfert do.
QCoro::Task<std::optional<QString>> CaissePage::confirmerSortieTransfert(const DonneesOrg &d,
    const caisse::SaisieTransfert &s, const caisse::DecisionTransfert &decision, int decimales, Json &sortie)
{
    QPointer<CaissePage> garde(this);
    // Beyond what the source box or fund holds, only once the person
    // confirms it (a late entry); each answer goes with the outgoing row.
    std::vector<std::pair<moyens::Decision, moyens::Sortie>> questions;
    // Between boxes the overrun is computed here, from the amount in the currency's smallest
    // units. If the amount cannot be read as a Montant, this question is not added.
    if (s.entreCaisses)
        if (const std::optional<Montant> m = Montant::depuisValeur(decision.montant, s.devise, decimales)) {
            const moyens::Sortie moyen =
                caisse::sortieMoyens(d.mouvements(), d.caisses(), s.source, s.devise, decimales, m->unites());
            questions.emplace_back(moyens::decider(moyen), moyen);
        }
    if (decision.moyen)
        questions.emplace_back(decision.question, *decision.moyen);
    // The questions are all gathered before the first wait and asked one after another. Those
    // whose issue is not Demander are passed over in silence.
    for (const auto &q : questions) {
        if (q.first.issue != moyens::Issue::Demander)
            continue;
        auto reponse = pages::confirmerSortie(this, q.first.phrase);
        const bool oui = co_await std::move(reponse);
        // A closed page counts as a no. The first no ends the loop, so a later question is not
        // asked and the transfer is not queued.
        if (!garde || !oui)
            co_return moyens::rappelDepasse(q.second);
        // Indexing creates the entry when it is missing, as a null that the next test turns into
        // an object. The note already present is passed to noteConfirmee, so a second confirmation
        // starts from the text left by the first.
        Json &details = sortie["details"];
        if (!details.is_object())
            details = Json::object();
        details["note"] = u8(moyens::noteConfirmee(json::texte(details, "note"), q.second));
    }
    co_return std::nullopt;
}

// --- New cash box ----------------------------------------------------------------

QCoro::Task<> CaissePage::ajouterCaisse()
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    // Lives in the coroutine's frame and is captured by reference in the handlers below, which
    // write the type and operator into it while the dialog is open.
    caisse::SaisieCaisse s;
    s.devise = json::valeurTexte(org(), "devise_reference");
    const QStringList choix = caisse::devisesNouvelleCaisse(devisesChargees() ? &devises() : nullptr, s.devise);

    auto *dlg = new ui::DialogueSaisie(this, QStringLiteral("Nouvelle caisse"), QString(), QStringLiteral("Ajouter"));
    dlg->setObjectName(QStringLiteral("dialogueCaisse"));
    dlg->setMinimumWidth(380);
    QVBoxLayout *c = dlg->corps();
    QLineEdit *nom = dlg->ajouterChamp(QStringLiteral("Nom (ex. Compte bancaire)"));
    nom->setObjectName(QStringLiteral("nom"));
    ui::bornerChamp(nom, "nom");

    QButtonGroup *types = pucesTypesCaisse(dlg, s.type);
    auto *devise = new QComboBox(dlg);
    devise->setObjectName(QStringLiteral("devise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems(choix);
    devise->setCurrentIndex(std::max<qsizetype>(0, choix.indexOf(s.devise)));
    c->addWidget(devise);
    const QPair<QWidget *, QButtonGroup *> ops = pucesOperateurs(dlg, s.operateur);
    QWidget *operateurs = ops.first;
    QButtonGroup *groupeOps = ops.second;
    const ChampsDistance distance = champsDistance(dlg);

    // A change of type shows the fields of that type; what was typed in
    // the others stays in them.
    const auto redessiner = [&s, operateurs, distance, dlg]() {
        // A mobile_money box shows the operators and the account fields, a physique box neither,
        // and any other type the account fields alone.
        operateurs->setVisible(s.type == u"mobile_money");
        distance.cadre->setVisible(s.type != u"physique");
        const QString libelle = s.type == u"mobile_money" ? QStringLiteral("Numéro Mobile Money (facultatif)")
                                                          : QStringLiteral("Numéro de compte (facultatif)");
        distance.numero->setPlaceholderText(libelle);
        distance.numero->setAccessibleName(libelle);
        distance.etiquetteNumero->setText(libelle);
        dlg->adjustSize();
    };
    connect(types, &QButtonGroup::buttonToggled, dlg, [&s, redessiner](QAbstractButton *b, bool oui) {
        // Changing chip in an exclusive group sends two signals, one for the chip released and one
        // for the chip checked. Only the second sets the type: "type_mobile_money" without its
        // first five characters gives "mobile_money".
        if (!oui)
            return;
        s.type = b->objectName().mid(5);
        redessiner();
    });
    connect(groupeOps, &QButtonGroup::buttonToggled, dlg, [&s](QAbstractButton *b, bool oui) {
        if (oui)
            s.operateur = b->text();
    });
    // The chips were checked before their signals were connected, so the fields of the initial
    // type have to be shown by a direct call.
    redessiner();

    // Read at each try, the dialog open: a refusal of the queue is said in
    // it with what was typed. Without a name there is nothing to add.
    auto geste = ui::tenirOuvert(
        dlg,
        [this, &s, nom, devise, distance]() {
            // The name, currency, number and holder are read again at each try. The type and the
            // operator are not, since the chips' handlers already keep them up to date in s.
            s.nom = nom->text();
            s.devise = devise->currentText();
            s.numero = distance.numero->text();
            s.titulaire = distance.titulaire->text();
            const std::optional<Json> ligne = caisse::ligneCaisse(s, orgId(), horsligne::nouvelId());
            return enregistrerEntree(operations::caisse(orgId(), ligne.value_or(Json::object())), QString());
        },
        [nom]() { return !nom->text().trimmed().isEmpty(); });
    co_await std::move(geste);
}
