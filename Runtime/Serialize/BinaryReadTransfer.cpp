#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CorruptedDataLog.h"

bool BinaryReadTransfer::CheckCount(int32_t count, size_t minElementSize)
{
    if (count < 0)
    {
        if (!m_Reader.IsOutOfRange())
        {
            // Counts are never negative: the data is damaged. The reader then
            // yields zeros like after any read past its range.
            LogCorruptedData(m_Reader.GetStreamName(),
                             FormatString("Negative count %d at position %zu", count, m_Reader.GetPosition()).c_str());
            m_Reader.MarkOutOfRange();
        }
        return false;
    }
    if (count == 0)
        return true;
    if (minElementSize == 0)
    {
        // Elements that take no bytes (a class without serialized fields):
        // the data cannot bound their count, so a count beyond any real
        // array is taken as damage rather than allocated.
        if (count <= kMaxCountOfEmptyElements)
            return true;
        if (!m_Reader.IsOutOfRange())
        {
            LogCorruptedData(m_Reader.GetStreamName(),
                             FormatString("Count %d of elements without data at position %zu", count,
                                          m_Reader.GetPosition()).c_str());
            m_Reader.MarkOutOfRange();
        }
        return false;
    }
    return m_Reader.CheckBytesLeft(static_cast<size_t>(count) * minElementSize);
}

void BinaryReadTransfer::ReadBytes(void* destination, int32_t count)
{
    if (count <= 0)
    {
        if (count < 0)
            CheckCount(count, 1);
        return;
    }
    m_Reader.Read(destination, static_cast<size_t>(count));
}

void BinaryReadTransfer::ReadTypelessSize(int32_t& size)
{
    m_Reader.ReadValue(size);
    if (!CheckCount(size, 1))
        size = 0;
}

void BinaryReadTransfer::ReadTypelessBytes(int32_t size, void* destination)
{
    if (size <= 0)
    {
        if (size < 0)
            CheckCount(size, 1);
        return;
    }
    if (destination != nullptr)
        m_Reader.Read(destination, static_cast<size_t>(size));
    else
        m_Reader.Skip(static_cast<size_t>(size));
    m_Reader.AlignTo4();
}

int32_t BinaryReadTransfer::ReadArrayCount(size_t minElementSize, const uint8_t** imageData, size_t imageElementSize)
{
    int32_t count = 0;
    m_Reader.ReadValue(count);

    if (m_Reader.GetActiveResourceImage() != nullptr)
    {
        int32_t offset = 0;
        m_Reader.ReadValue(offset);
        const uint8_t* data = nullptr;
        if (count < 0 || offset < 0)
        {
            LogCorruptedData(m_Reader.GetStreamName(),
                             FormatString("Resource image range of %d elements at offset %d", count, offset).c_str());
            count = 0;
        }
        else if (imageData != nullptr && count != 0)
        {
            data = m_Reader.GetResourceImageData(static_cast<size_t>(offset), static_cast<size_t>(count) * imageElementSize);
            if (data == nullptr)
                count = 0;
        }
        m_Reader.ClearActiveResourceImage();
        if (imageData != nullptr)
            *imageData = data;
        else
            count = 0; // this kind of array has no raw image form; it stays empty
        return count;
    }

    if (imageData != nullptr)
        *imageData = nullptr;
    if (!CheckCount(count, minElementSize))
        return 0;
    return count;
}
