#include "app/recovery_job.h"

#include <new>

RecoveryJob theJob;

void ResetRecoveryJob() {
    theJob.~RecoveryJob();
    new (&theJob) RecoveryJob();
}

const char kRangeTooLargeText[] =
    "This scan handles sector numbers of 32 bits only: choose a range that ends at sector 4294967295 or before.";

bool RangeFitsSearch() { return theJob.rangeEnd <= 0xFFFFFFFFull; }
