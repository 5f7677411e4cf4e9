#include "core/verrou.h"
#include "base/empreinte.h"
#include "base/horloge.h"
#include "platform/preferences.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString cleSel = QStringLiteral("pin_sel");
const QString cleEmpreinte = QStringLiteral("pin_empreinte");
const QString clePinEssais = QStringLiteral("pin_essais");
constexpr RegleEchecs regleCode{Verrou::erreursAvantAttente, Verrou::secondesAttente};

// The count goes to the store at each change; one the store refuses holds
// in memory for the run.
void noterEchecs(const SerieEchecs &s)
{
    try {
        if (s == SerieEchecs{})
            Preferences::instance().retirer(clePinEssais);
        else
            Preferences::instance().ecrireTexte(clePinEssais, echecs::enTexte(s));
    } catch (...) {}
}

// Mixed into every fingerprint; the same on every device, in every version.
const QByteArray motApplication = empreintes::motApplication();

// Fingerprints are PBKDF2-HMAC-SHA256 with a work factor of about a tenth of
// a second: a 4-digit code under one fast digest would be found at once by
// anyone who can read the preferences. The value names its method, its work
// factor and its salt, so that the factor can grow and a half-finished
// change of code cannot pair a fingerprint with another salt.
const QString prefixe = QStringLiteral("pbkdf2-sha256");
constexpr quint64 iterationsActuelles = 70000;
constexpr quint64 iterationsMax = 10000000;
constexpr int octetsCle = 32;

QString pbkdf2(const QString &code, const QString &sel, quint64 iterations)
{
    const QByteArray donnees = motApplication + '|' + code.toUtf8();
    return QString::fromLatin1(empreintes::pbkdf2Sha256(donnees, sel.toUtf8(), iterations, octetsCle).toHex());
}

QString formeActuelle(const QString &code, const QString &sel)
{
    return QStringLiteral("%1$%2$%3$%4")
        .arg(prefixe)
        .arg(iterationsActuelles)
        .arg(sel, pbkdf2(code, sel, iterationsActuelles));
}

// The fingerprint of earlier versions: one SHA-256 of word|salt|code.
QString ancienneForme(const QString &code, const QString &sel)
{
    const QByteArray donnees = motApplication + '|' + sel.toUtf8() + '|' + code.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex());
}

bool egauxTempsConstant(const QString &a, const QString &b)
{
    const QByteArray x = a.toLatin1(), y = b.toLatin1();
    if (x.size() != y.size())
        return false;
    unsigned char d = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        d |= static_cast<unsigned char>(x[i] ^ y[i]);
    return d == 0;
}

enum class Resultat { Faux, Juste, JusteAncienneForme };

Resultat comparer(const QString &code, const QString &empreinte, const QString &sel)
{
    if (empreinte.startsWith(prefixe + QLatin1Char('$'))) {
        const QStringList parts = empreinte.split(QLatin1Char('$'));
        if (parts.size() != 4)
            return Resultat::Faux;
        bool ok = false;
        const quint64 iterations = parts[1].toULongLong(&ok);
        if (!ok || iterations == 0 || iterations > iterationsMax)
            return Resultat::Faux;
        return egauxTempsConstant(pbkdf2(code, parts[2], iterations), parts[3]) ? Resultat::Juste : Resultat::Faux;
    }
    return egauxTempsConstant(ancienneForme(code, sel), empreinte.toLower()) ? Resultat::JusteAncienneForme
                                                                             : Resultat::Faux;
}

} // namespace

void Verrou::charger()
{
    try {
        s_empreinte = Preferences::instance().texte(cleEmpreinte);
        s_sel = Preferences::instance().texte(cleSel).value_or(QString());
    } catch (...) {
        s_empreinte.reset();
        s_sel.clear();
    }
    try {
        s_echecs = echecs::depuisTexte(Preferences::instance().texte(clePinEssais).value_or(QString()));
    } catch (...) {
        // The count of this run stands.
    }
    verrouille.definir(s_empreinte.has_value());
}

void Verrou::definir(const QString &code)
{
    QString sel;
    for (int i = 0; i < 16; ++i)
        sel += QString::number(QRandomGenerator::system()->bounded(16), 16);
    const QString empreinte = formeActuelle(code, sel);
    Preferences::instance().ecrireTexte(cleSel, sel);
    Preferences::instance().ecrireTexte(cleEmpreinte, empreinte);
    s_sel = sel;
    s_empreinte = empreinte;
}

bool Verrou::verifier(const QString &code)
{
    if (!s_empreinte)
        return true;
    const Resultat r = comparer(code, *s_empreinte, s_sel);
    if (r == Resultat::Faux) {
        s_echecs = echecs::apresEchec(s_echecs, regleCode, Horloge::epochMs());
        noterEchecs(s_echecs);
        return false;
    }
    if (r == Resultat::JusteAncienneForme) {
        // Rewritten under the same salt, in one write: "pin_sel" is untouched.
        const QString nouvelle = formeActuelle(code, s_sel);
        try {
            Preferences::instance().ecrireTexte(cleEmpreinte, nouvelle);
            s_empreinte = nouvelle;
        } catch (...) {
            // Kept in the old form; the next right code tries again.
        }
    }
    if (s_echecs != SerieEchecs{}) {
        s_echecs = {};
        noterEchecs(s_echecs);
    }
    verrouille.definir(false);
    return true;
}

void Verrou::retirer()
{
    s_empreinte.reset();
    verrouille.definir(false);
    s_echecs = {};
    Preferences::instance().retirer(cleEmpreinte);
    Preferences::instance().retirer(cleSel);
    Preferences::instance().retirer(clePinEssais);
}

void Verrou::enArrierePlan()
{
    s_arrierePlan = Horloge::maintenant();
}

void Verrou::auRetour()
{
    if (s_empreinte && s_arrierePlan && s_arrierePlan->secsTo(Horloge::maintenant()) >= secondesArrierePlan)
        verrouille.definir(true);
    s_arrierePlan.reset();
}

QString Verrou::_calcul(const QString &code)
{
    return formeActuelle(code, s_sel);
}

bool Verrou::enAttente()
{
    return echecs::attente(s_echecs, regleCode, Horloge::epochMs()) > 0;
}

void Verrou::reinitialiserMemoire()
{
    s_empreinte.reset();
    s_sel.clear();
    s_echecs = {};
    s_arrierePlan.reset();
    verrouille.definir(false);
}
