/*
 * Defines theJob; ResetRecoveryJob destroys it in place and reconstructs it.
 */
#include "app/recovery_job.h"

#include <new>

RecoveryJob theJob;

void ResetRecoveryJob() {
    theJob.~RecoveryJob();
    new (&theJob) RecoveryJob();
}

