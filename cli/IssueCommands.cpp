#include "Commands.h"

int cli::RunContents(Args)
{
    return UsageError();
}

int cli::RunTitle(Args)
{
    return UsageError();
}

int cli::RunRetitle(Args)
{
    return UsageError();
}
