// The credential-store module (see trousseau_module.h): the only source
// that uses the QtKeychain library.
#include "platform/trousseau_module.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

namespace {

void lireEntreeTrousseau(const QString &service, const QString &cle, std::function<void(int, const QString &)> fini)
{
    // The job deletes itself once it has answered.
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(cle);
    QObject::connect(job, &QKeychain::Job::finished, job,
        [job, fini = std::move(fini)] { fini(int(job->error()), job->textData()); });
    // Started from the event loop so that the caller's wait is in place first.
    QTimer::singleShot(0, job, [job] { job->start(); });
}

void ecrireEntreeTrousseau(const QString &service, const QString &cle, const QString &texte)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(cle);
    job->setTextData(texte);
    job->start(); // jobs run one after the other, in the order started
}

void effacerEntreeTrousseau(const QString &service, const QString &cle)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(cle);
    job->start();
}

const trousseau_module::Fonctions lesFonctions{&lireEntreeTrousseau, &ecrireEntreeTrousseau, &effacerEntreeTrousseau};

} // namespace

const trousseau_module::Fonctions *nuvra_trousseau()
{
    return &lesFonctions;
}
