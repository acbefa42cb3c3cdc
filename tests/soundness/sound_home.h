#pragma once
#include "orders/order_fixture.h"

// The order fixture's store (members K1 and K2, products P1, P2 and 88,
// logged in as the administrator) made and torn down on demand, for a
// property that needs a fresh store for each of its random sequences.
class SoundHome : public OrderFixture
{
public:
    SoundHome() { SetUp(); }
    ~SoundHome() override { TearDown(); }
    void TestBody() override {}
    QString home() const { return homePath(); }
};
