#pragma once
// A page of the shop's page container.

class cShopPage {
public:
    cShopPage() = default;
    virtual ~cShopPage() = default;
    cShopPage(const cShopPage&) = delete;
    cShopPage& operator=(const cShopPage&) = delete;

    virtual void setActive(bool active, bool immediately) = 0;
    virtual void draw() = 0;
    // 1 when the page wants the star-buying dialog.
    virtual int update(float frameTime) = 0;
};
