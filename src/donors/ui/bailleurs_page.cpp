#include "donors/ui/bailleurs_page.h"

#include "base/theme.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "donors/ui/bailleur_form.h"
#include "team/ui/envoi.h"
#include "pages/messages.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte_lignes.h"
#include "platform/ui/texte.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

QLabel *glypheBailleurs(const QString &nom, const QColor &c, int px, QWidget *parent)
{
    // Drawn once per name and colour: the waiting cards share it.
    static QHash<QString, QPixmap> faites;
    const QString cle = nom + u'|' + c.name(QColor::HexArgb) + u'|' + QString::number(px);
    auto it = faites.constFind(cle);
    if (it == faites.constEnd())
        it = faites.insert(cle, ui::imageIcone(nom, c, px));
    auto *l = new QLabel(parent);
    l->setPixmap(*it);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The round badge of a card: the handshake on the action colour, muted for a
// closed convention. Drawn once per colour: a list of many donors shares it.
QPixmap imageBadge(bool clos)
{
    static QHash<QRgb, QPixmap> faites;
    const QColor fond = clos ? theme::gris() : theme::em();
    auto it = faites.constFind(fond.rgba());
    if (it != faites.constEnd())
        return *it;
    QPixmap pm(88, 88);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        QPainter g(&pm);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(fond);
        g.drawEllipse(QRectF(0, 0, 44, 44));
        g.drawPixmap(QPointF(11, 11), ui::imageIcone(QStringLiteral("handshake"), theme::blanc(), 22));
    }
    return *faites.insert(fond.rgba(), pm);
}

// A text of a donor card: plain lines that never wrap, so that a list of
// many cards measures none of them. Their colours come from the
// application's style sheet (the body text, or the muted "note" role)
// rather than from a style sheet of each label, which costs a restyle each.
QLabel *texteCarte(const QString &t, double taille, QFont::Weight poids, bool note, QWidget *parent)
{
    auto *l = new ui::TexteLignes(t, parent);
    l->setFont(ui::police(taille, poids));
    if (note)
        l->setProperty("role", QStringLiteral("note"));
    return l;
}

// The lines of a donor card, each wrapped at the card's width rather than
// cut (its access line runs long). Unlike a wrapped label it measures its
// text once for the width it is given, not at every width a layout tries.
class LignesCarte : public QLabel
{
public:
    LignesCarte(const QString &t, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(t);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override
    {
        if (largeur != m_largeur) {
            m_largeur = largeur;
            const QMargins c = contentsMargins();
            const QRect r(0, 0, std::max(1, largeur - c.left() - c.right()), 1 << 20);
            m_hauteur = QFontMetrics(font()).boundingRect(r, Qt::TextWordWrap, text()).height() + c.top() + c.bottom();
        }
        return m_hauteur;
    }
    QSize sizeHint() const override
    {
        // One row per line, from their length without shaping them: the
        // layout gives the text the card's width anyway.
        const QFontMetrics m(font());
        const QStringList lignes = text().split(u'\n');
        qsizetype plusLongue = 0;
        for (const QString &l : lignes)
            plusLongue = std::max(plusLongue, l.size());
        const QMargins c = contentsMargins();
        return {int(plusLongue) * m.averageCharWidth() + c.left() + c.right(),
            int(lignes.size()) * m.lineSpacing() + c.top() + c.bottom()};
    }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void changeEvent(QEvent *e) override
    {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            m_largeur = -1;
            updateGeometry();
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, text());
    }

private:
    mutable int m_largeur = -1, m_hauteur = 0;
};

// The cards built with the page: more than a tall window shows at once.
// The others are built as the page scrolls towards them.
constexpr int kCartesImmediates = 24;

QLabel *badgeBailleur(bool clos, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(imageBadge(clos));
    l->setFixedSize(44, 44);
    return l;
}

// --- The invitation's server steps ---------------------------------------

QString premierId(const Json &lignes)
{
    return lignes.is_array() && !lignes.empty() ? json::valeurTexte(lignes[0], "id") : QString();
}

// The custom role of donors: looked up by its name, made when missing.
QCoro::Task<QString> roleBailleur(QString orgId)
{
    std::function<QCoro::Task<Json>()> lecture = [orgId]() { return bailleurs::lireRoleBailleur(orgId); };
    auto t = Local::net<Json>(std::move(lecture), 15);
    const QString trouve = premierId(co_await std::move(t));
    if (!trouve.isEmpty())
        co_return trouve;
    std::function<QCoro::Task<Json>()> ecriture = [orgId]() { return bailleurs::creerRoleBailleur(orgId); };
    auto c = Local::net<Json>(std::move(ecriture), 15);
    const QString cree = premierId(co_await std::move(c));
    if (cree.isEmpty())
        throw Refus(QStringLiteral("Le serveur n'a pas créé le rôle des bailleurs. Réessaie."));
    co_return cree;
}

QCoro::Task<> actualiserEquipeSansAttendre(QString orgId)
{
    // The team list shows the invitation at its next load otherwise.
    try {
        auto t = Local::actualiserEquipe(orgId);
        co_await std::move(t);
    } catch (...) {}
}

} // namespace

namespace bailleurs {

QCoro::Task<std::optional<QString>> inviterBailleur(QWidget *contexte, Json org, Json bailleur)
{
    QPointer<QWidget> garde(contexte);
    const QString n = niveau(bailleur);
    if (n == u"aucun") {
        appli::msg(contexte, kSansAcces);
        co_return std::nullopt;
    }
    const QString orgId = json::valeurTexte(org, "id");
    ReponseInvitation r;
    // A failure reaches the page that asked (its agir says it), and gives
    // no invitation.
    std::optional<QString> role;
    if (n == u"tableau") {
        auto t = roleBailleur(orgId);
        role = co_await std::move(t);
    }
    auto appel = Local::appeler(QStringLiteral("creer_invitation"), parametresInvitation(orgId, bailleur, role), 15);
    r = lireReponse(co_await std::move(appel));
    if (r.id) {
        // Kept as it stands when this write fails: the donor still shows
        // as waiting, and giving its access again makes a new invitation.
        try {
            const QString bailleurId = json::valeurTexte(bailleur, "id");
            const QString equipeId = *r.id;
            std::function<QCoro::Task<Json>()> ecriture = [bailleurId, equipeId]() {
                return bailleurs::lierInvitation(bailleurId, equipeId);
            };
            auto t = Local::net<Json>(std::move(ecriture), 15);
            co_await std::move(t);
        } catch (...) {}
    }
    if (!garde)
        co_return r.id;
    if (!r.code) {
        appli::msg(contexte, kSansCode);
        co_return std::nullopt;
    }
    Local::fond<void>([orgId]() { return actualiserEquipeSansAttendre(orgId); });
    const std::optional<int> jours =
        joursAcces(credits::lireJour(json::champ(bailleur, "date_fin")), credits::aujourdhui());
    auto montre = equipe::montrerInvitation(contexte, org, invite(bailleur), libelleRole(n), *r.code, r.lien, jours);
    co_await std::move(montre);
    co_return r.id;
}

} // namespace bailleurs

BailleursPage::BailleursPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Bailleurs de fonds"), parent)
{
    setObjectName(QStringLiteral("BailleursPage"));
    m_progression = ui::barreOccupee(this);
    m_progression->setFixedHeight(3);
    m_progression->setVisible(false);
    ajouterBandeau(m_progression);
    if (proprio()) {
        auto *ajouter = new ui::BoutonFlottant(QStringLiteral("Ajouter un bailleur"), this, QStringLiteral("add"));
        ajouter->setObjectName(QStringLiteral("ajouterBailleur"));
        ajouter->setToolTip(QStringLiteral("Ajouter un bailleur (Ctrl+N)"));
        connect(ajouter, &QPushButton::clicked, this, [this]() { ouvrir(); });
        auto *raccourci = new QShortcut(QKeySequence::New, this);
        connect(raccourci, &QShortcut::activated, this, [this]() { ouvrir(); });
    }
}

Json BailleursPage::liste() const
{
    return m_liste;
}

QCoro::Task<std::function<void()>> BailleursPage::chargerPlus()
{
    auto lecture = bailleurs::chargerBailleurs(orgId());
    Json lu = co_await std::move(lecture);
    if (!lu.is_array())
        lu = Json::array();
    // Called only when this load is the latest, the page still there.
    co_return [this, lu = std::move(lu)]() { m_liste = lu; };
}

bool BailleursPage::proprio() const
{
    return equipe::monRole(org()) == u"proprietaire";
}

// The donors whose access waits for the owner, above the list.
void BailleursPage::ajouterAttentes(const Json &l)
{
    // One style sheet for every waiting card, rather than one each.
    auto *attentes = new QWidget(contenu());
    attentes->setObjectName(QStringLiteral("attentes"));
    attentes->setStyleSheet(QStringLiteral("ui--Carte[attente=\"true\"] { background-color: %1; }")
                                .arg(theme::couleurFondAttention().name()));
    auto *la = new QVBoxLayout(attentes);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(corps()->spacing());
    int index = 0;
    for (const Json &b : l)
        if (bailleurs::attendAcces(b))
            la->addWidget(carteAttente(b, index++));
    if (la->count() > 0)
        corps()->addWidget(attentes);
    else
        delete attentes;
}

// As many columns as the window's width holds.
QWidget *BailleursPage::grilleBailleurs(const Json &l)
{
    auto *grille = new QWidget(contenu());
    grille->setObjectName(QStringLiteral("grilleBailleurs"));
    auto *flux = ui::Flux::colonnes(340, 12);
    flux->bornerColonnes(1, 3);
    flux->alignerEnHaut();
    flux->setContentsMargins(0, 0, 0, 0);
    grille->setLayout(flux);
    int index = 0;
    for (const Json &b : l) {
        QWidget *w = carte(b, index);
        // A place comes in as its card is built, without an entrance.
        flux->addWidget(qobject_cast<ui::Carte *>(w) ? new ui::Apparition(w, index, grille) : w);
        ++index;
    }
    return grille;
}

void BailleursPage::suivreDefilement()
{
    m_suitDefilement = true;
    QScrollBar *barre = defilement()->verticalScrollBar();
    // Built once the layout that moved them has ended, not inside it.
    const auto plusTard = [this]() {
        if (m_remplissageDemande)
            return;
        m_remplissageDemande = true;
        QTimer::singleShot(0, this, [this]() {
            m_remplissageDemande = false;
            remplirVisibles();
        });
    };
    connect(barre, &QScrollBar::valueChanged, this, plusTard);
    connect(barre, &QScrollBar::rangeChanged, this, plusTard);
}

void BailleursPage::afficher(const DonneesOrg &)
{
    m_boutonsAcces.clear();
    m_aRemplir.clear();
    m_attentesImmediates = 0;
    const bool proprietaire = proprio();
    const Json l = liste();
    QWidget *c = contenu();
    auto *intro = ui::texte(ui::Role::Note,
        QStringLiteral("Les partenaires qui ont financé le groupe : particulier, entreprise, ONG, banque, État… "
                       "Pour chacun : la convention, les fonds reçus, les rapports promis et l'accès que la "
                       "convention lui donne."),
        c);
    intro->setObjectName(QStringLiteral("intro"));
    corps()->addWidget(intro);
    if (proprietaire)
        ajouterAttentes(l);
    if (l.empty()) {
        auto *vide = ui::texte(ui::Role::Corps,
            proprietaire ? QStringLiteral("Aucun bailleur pour le moment. Touche « Ajouter un bailleur ».")
                         : QStringLiteral("Aucun bailleur enregistré."),
            c);
        vide->setObjectName(QStringLiteral("vide"));
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(16);
        corps()->addWidget(vide);
    } else {
        corps()->addWidget(grilleBailleurs(l));
        // The cards left to build follow the scrolling and the window's size.
        if (!m_aRemplir.isEmpty() && !m_suitDefilement)
            suivreDefilement();
    }
    if (proprietaire) {
        auto *note = ui::texte(ui::Role::PetiteNote,
            QStringLiteral("L'accès d'un bailleur se ferme tout seul à la fin de sa convention. Tu peux aussi le "
                           "suspendre ou le retirer dans Équipe."),
            c);
        note->setObjectName(QStringLiteral("notePied"));
        corps()->addWidget(note);
        corps()->addSpacing(72); // room under the floating button
    }
    corps()->addStretch(1);
    montrerOccupe();
}

QWidget *BailleursPage::carteAttente(const Json &b, int index)
{
    const QString nom = QStringLiteral("attente_") + json::valeurTexte(b, "id");
    // Like the donors' cards, those out of sight are built as the page
    // scrolls towards them: a new network may wait for the access of many.
    if (index >= kCartesImmediates / 2)
        return place(nom, m_hauteurAttente, true, b);
    auto *c = new ui::Carte(contenu());
    c->setObjectName(nom);
    c->setProperty("attente", true);
    remplirAttente(c, b);
    ++m_attentesImmediates;
    if (index == 0) {
        c->ensurePolished();
        m_hauteurAttente = c->sizeHint().height();
    }
    return c;
}

QWidget *BailleursPage::place(const QString &nom, int hauteur, bool attente, const Json &b)
{
    // A plain widget as tall as the card will be: even an empty card costs
    // its style, and a large network has hundreds.
    auto *w = new QWidget(contenu());
    w->setObjectName(nom);
    w->setMinimumHeight(std::max(0, hauteur));
    w->setProperty("attente", attente);
    m_aRemplir.append({QPointer<QWidget>(w), b});
    return w;
}

void BailleursPage::remplirAttente(ui::Carte *c, const Json &b)
{
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(16, 12, 16, 12);
    l->addWidget(glypheBailleurs(QStringLiteral("key"), theme::couleurAttention(), 24, c));
    auto *textes = new QVBoxLayout;
    textes->addWidget(
        texteCarte(json::valeurTexte(b, "nom") + QStringLiteral(" attend son accès"), 1.0, QFont::DemiBold, false, c));
    textes->addWidget(
        texteCarte(QStringLiteral("Crée son lien et son code, puis envoie-les-lui."), 0.9, QFont::Normal, true, c));
    l->addLayout(textes, 1);
    auto *donner = new ui::BoutonTexte(QStringLiteral("Donner"), c);
    donner->setObjectName(QStringLiteral("donner"));
    donner->setEnabled(!m_occupe);
    connect(donner, &QPushButton::clicked, this, [this, b]() { inviter(b); });
    m_boutonsAcces.append(donner);
    l->addWidget(donner);
}

QWidget *BailleursPage::carte(const Json &b, int index)
{
    const QString nom = QStringLiteral("bailleur_") + json::valeurTexte(b, "id");
    // The first card always, to measure the others; then as many as the
    // cards waiting for their access above them leave.
    if (index != 0 && index >= kCartesImmediates - m_attentesImmediates) {
        // As tall as it will be: the lines of the first card's height, give
        // or take the lines of its own.
        const int pas = QFontMetrics(ui::police(0.88)).lineSpacing();
        return place(nom, m_hauteurCarte + (int(bailleurs::lignesCarte(b).size()) - m_lignesCarte) * pas, false, b);
    }
    ui::Carte *c = carteBailleur(b);
    if (index == 0) {
        c->ensurePolished();
        m_hauteurCarte = c->sizeHint().height();
        m_lignesCarte = int(bailleurs::lignesCarte(b).size());
    }
    return c;
}

ui::Carte *BailleursPage::carteBailleur(const Json &b)
{
    auto *c = new ui::Carte(contenu());
    c->setObjectName(QStringLiteral("bailleur_") + json::valeurTexte(b, "id"));
    c->definirCliquable(true);
    c->setAccessibleName(json::valeurTexte(b, "nom"));
    connect(c, &ui::Carte::touchee, this, [this, b]() { ouvrirBailleur(b); });
    remplirCarte(c, b);
    return c;
}

void BailleursPage::remplirCarte(ui::Carte *c, const Json &b)
{
    const bool clos = json::texte(b, "statut") == u"clos";
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(16, 14, 16, 12);
    auto *haut = new QHBoxLayout;
    haut->setSpacing(12);
    haut->addWidget(badgeBailleur(clos, c), 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *nom = texteCarte(json::valeurTexte(b, "nom"), 1.05, QFont::DemiBold, false, c);
    nom->setObjectName(QStringLiteral("nom"));
    textes->addWidget(nom);
    auto *lignes = new LignesCarte(bailleurs::lignesCarte(b).join(u'\n'), c);
    lignes->setFont(ui::police(0.88));
    lignes->setProperty("role", QStringLiteral("note"));
    lignes->setObjectName(QStringLiteral("lignes"));
    textes->addWidget(lignes);
    textes->addStretch(1); // cards of a row share their height: the text stays at the top
    haut->addLayout(textes, 1);
    l->addLayout(haut, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    // The donor report comes with the dashboard page.
    if (registre::existe(QStringLiteral("TableauBordPage"))) {
        auto *rapport = new ui::BoutonTexte(QStringLiteral("Rapport"), c);
        rapport->setObjectName(QStringLiteral("rapport"));
        rapport->setIcon(ui::icone(QStringLiteral("description"), theme::em(), 18));
        connect(rapport, &QPushButton::clicked, this, [this, b]() { ouvrirRapport(b); });
        boutons->addWidget(rapport);
    }
    if (proprio())
        if (const std::optional<QString> acces = bailleurs::boutonAcces(b)) {
            auto *donner = new ui::BoutonTexte(*acces, c);
            donner->setObjectName(QStringLiteral("acces"));
            donner->setIcon(ui::icone(QStringLiteral("key"), theme::em(), 18));
            donner->setEnabled(!m_occupe);
            connect(donner, &QPushButton::clicked, this, [this, b]() { inviter(b); });
            m_boutonsAcces.append(donner);
            boutons->addWidget(donner);
        }
    if (boutons->count() > 1)
        l->addLayout(boutons);
    else
        delete boutons;
}

void BailleursPage::remplirVisibles()
{
    if (m_aRemplir.isEmpty())
        return;
    QScrollArea *zone = defilement();
    QWidget *vue = zone->viewport();
    // What the window shows and one more screen below it: the cards are
    // there before they scroll in.
    const QRect voulu = vue->rect().adjusted(0, 0, 0, vue->height());
    for (qsizetype i = 0; i < m_aRemplir.size();) {
        QWidget *w = m_aRemplir[i].first;
        if (!w) {
            m_aRemplir.removeAt(i);
            continue;
        }
        const QRect ou(w->mapTo(vue, QPoint(0, 0)), w->size());
        if (!w->isVisible() || !ou.intersects(voulu)) {
            ++i;
            continue;
        }
        const Json b = m_aRemplir[i].second;
        m_aRemplir.removeAt(i);
        ui::Carte *c = nullptr;
        if (w->property("attente").toBool()) {
            c = new ui::Carte(w->parentWidget());
            c->setObjectName(w->objectName());
            c->setProperty("attente", true);
            remplirAttente(c, b);
        } else {
            c = carteBailleur(b);
            c->setParent(w->parentWidget());
        }
        // The card takes its place's rank in the grid or the column.
        QLayout *rangs = w->parentWidget()->layout();
        const int rang = rangs->indexOf(w);
        if (auto *flux = dynamic_cast<ui::Flux *>(rangs))
            flux->insererWidget(rang, c);
        else if (auto *colonne = qobject_cast<QBoxLayout *>(rangs))
            colonne->insertWidget(rang, c);
        delete w;
        c->show();
    }
}

void BailleursPage::montrerOccupe()
{
    m_progression->setVisible(m_occupe);
    for (const QPointer<QPushButton> &b : m_boutonsAcces)
        if (b)
            b->setEnabled(!m_occupe);
}

QCoro::Task<> BailleursPage::actualiser()
{
    QPointer<BailleursPage> garde(this);
    recharger();
    co_await qCoro(this, &PageOrg::chargementTermine);
    if (!garde)
        co_return;
}

QCoro::Task<> BailleursPage::ouvrir()
{
    QPointer<BailleursPage> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    auto t = nav->pousser(new BailleurFormPage(org(), Json()));
    const Json ligne = BailleurFormPage::ligneDe(co_await std::move(t));
    if (!garde || !ligne.is_object())
        co_return;
    auto a = actualiser();
    co_await std::move(a);
    if (!garde)
        co_return;
    auto p = proposerAcces(ligne);
    co_await std::move(p);
}

QCoro::Task<> BailleursPage::proposerAcces(Json b)
{
    if (!bailleurs::proposerAcces(b))
        co_return;
    QPointer<BailleursPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Donner son accès maintenant ?"), bailleurs::questionAcces(b),
        QStringLiteral("Créer le lien et le code"), QStringLiteral("Plus tard"));
    d->setObjectName(QStringLiteral("dialogueProposition"));
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return;
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return;
    auto i = inviter(std::move(b));
    co_await std::move(i);
}

QCoro::Task<> BailleursPage::inviter(Json b)
{
    QPointer<BailleursPage> garde(this);
    m_occupe = true;
    montrerOccupe();
    const Json o = org();
    std::function<QCoro::Task<std::optional<QString>>()> invitation = [this, o, b]() {
        return bailleurs::inviterBailleur(this, o, b);
    };
    auto t = agirPour<std::optional<QString>>(std::move(invitation));
    const std::optional<std::optional<QString>> id = co_await std::move(t);
    if (!garde)
        co_return;
    if (id && *id)
        recharger();
    m_occupe = false;
    montrerOccupe();
}

QCoro::Task<> BailleursPage::ouvrirBailleur(Json b)
{
    QPointer<BailleursPage> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    Json o = org();
    o["bailleur"] = b;
    auto t = nav->pousser(registre::creer(QStringLiteral("BailleurPage"), o, json::valeurTexte(b, "nom")));
    co_await std::move(t);
    if (!garde)
        co_return;
    auto a = actualiser();
    co_await std::move(a);
}

void BailleursPage::ouvrirRapport(const Json &b)
{
    Json o = org();
    o["bailleur"] = b;
    if (ui::Navigateur *nav = navigateur())
        nav->empiler(registre::creer(QStringLiteral("TableauBordPage"), o, QStringLiteral("Tableau de bord")));
}
