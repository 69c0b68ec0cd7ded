#pragma once
// Resource classes for images: single cursor, icon and bitmap resources that convert to and
// from pictures and save themselves in their file forms, and the cursor and icon groups.
#include "resources/ExGraphics.h"
#include "resources/Graphic.h"
#include "resources/ResourceModule.h"

namespace fab {

class TGraphicsResource : public TWriteableResource {
public:
    using TWriteableResource::TWriteableResource;
    static constexpr const char* ClassName = "TGraphicsResource";

    // The file header, then all of Data.
    void SaveToStream(MemoryStream& Stream) override;
    virtual void WriteFileHeader(MemoryStream&, size_t) {}
    virtual void GetPicture(TPicture& Picture) = 0;
    virtual void SetPicture(TPicture& Picture) = 0;

    bool IncludeFileHeader = true;

protected:
    // Data becomes what the picture's graphic writes of itself; the resource is then dirty.
    void StoreGraphicStream(TPicture& Picture);
};

class TCursorResource : public TGraphicsResource {
public:
    using TGraphicsResource::TGraphicsResource;
    static constexpr const char* ClassName = "TCursorResource";
    static std::string ClassTypeName() { return "Cursor"; }
    static uint16_t ClassResourceType() { return 1; }
    static std::unique_ptr<TCursorResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TCursorResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    std::string GetFilter() const override { return "Cursor Files (*.cur)|*.cur|"; }
    // A cursor file: its entry carries the hot spot that the data begins with, and the data
    // follows without it. Without the file header, exactly the bytes of Data.
    void SaveToStream(MemoryStream& Stream) override;
    void InitNew() override;
    void WriteFileHeader(MemoryStream& Stream, size_t Size) override;
    void GetPicture(TPicture& Picture) override;
    void SetPicture(TPicture& Picture) override { StoreGraphicStream(Picture); }
};

class TIconResource : public TGraphicsResource {
public:
    using TGraphicsResource::TGraphicsResource;
    static constexpr const char* ClassName = "TIconResource";
    static std::string ClassTypeName() { return "Icon"; }
    static uint16_t ClassResourceType() { return 3; }
    static std::unique_ptr<TIconResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TIconResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    std::string GetFilter() const override { return "Icon Files (*.ico)|*.ico|"; }
    void InitNew() override;
    void WriteFileHeader(MemoryStream& Stream, size_t Size) override;
    void GetPicture(TPicture& Picture) override;
    void SetPicture(TPicture& Picture) override { StoreGraphicStream(Picture); }

    // The fields while Data is empty, else the values of the bitmap header at its start.
    int GetWidth() const;
    int GetHeight() const;
    TPixelFormat GetPixelFormat() const;
    int GetBitsPerPixel() const;
    int GetColorCount() const;
    void SetPixelFormat(TPixelFormat Value);
    void SetWidth(int Value);
    void SetHeight(int Value);

private:
    TPixelFormat PixelFormat = TPixelFormat::pf4bit;
    int Width = 32;
    int Height = 32;
};

// A device-independent bitmap without file header: header, colour table and pixel rows.
class TBitmapResource : public TGraphicsResource {
public:
    using TGraphicsResource::TGraphicsResource;
    static constexpr const char* ClassName = "TBitmapResource";
    static std::string ClassTypeName() { return "Bitmap"; }
    static uint16_t ClassResourceType() { return 2; }
    static std::unique_ptr<TBitmapResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TBitmapResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    std::string GetFilter() const override { return "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|"; }
    // A blank 32 x 32 black bitmap of 24 bits, which joins the module.
    void InitNew() override;
    // A bitmap file header.
    void WriteFileHeader(MemoryStream& Stream, size_t Size) override;
    void GetPicture(TPicture& Picture) override;
    // Stores the graphic's pixels as a 24-bit bitmap.
    void SetPicture(TPicture& Picture) override;
    // Where the pixel rows start: after the header, the bit-field masks and the colour table.
    size_t PixelRowsOffset() const;
};

class TGroupResource : public TWriteableResource {
public:
    using TWriteableResource::TWriteableResource;
    static constexpr const char* ClassName = "TGroupResource";
    void SaveToStream(MemoryStream& Stream) override;

protected:
    // Writes the 6-byte header of an empty group of the kind.
    void ResetGroup(uint16_t kind);
    // Appends one 14-byte entry and counts it.
    void AppendEntry(const uint8_t (&entry)[14]);
};

class TCursorGroupResource : public TGroupResource {
public:
    using TGroupResource::TGroupResource;
    static constexpr const char* ClassName = "TCursorGroupResource";
    static std::string ClassTypeName() { return "Cursors"; }
    static uint16_t ClassResourceType() { return 12; }
    static std::unique_ptr<TCursorGroupResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TCursorGroupResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    // The group joins its module with one blank cursor, which joins it as well.
    void InitNew() override;
};

class TIconGroupResource : public TGroupResource {
public:
    using TGroupResource::TGroupResource;
    static constexpr const char* ClassName = "TIconGroupResource";
    static std::string ClassTypeName() { return "Icons"; }
    static uint16_t ClassResourceType() { return 14; }
    static std::unique_ptr<TIconGroupResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TIconGroupResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    // The group joins its module with one blank icon of its format and size.
    void InitNew() override;

    TPixelFormat PixelFormat = TPixelFormat::pf4bit;
    int Width = 32;
    int Height = 32;
};

void InitializeResourceGraphics();
void FinalizeResourceGraphics();

}
