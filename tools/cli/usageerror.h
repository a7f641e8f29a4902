// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

// Wrong input found only once the gauge's values are known: exits as wrong usage.
class UsageError : public AppError
{
public:
    using AppError::AppError;
};
